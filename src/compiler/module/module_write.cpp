// Pass 4's module: creating the file, its header and sections in order, keeping it only
// when every write and the close succeeded, and the listing lines that say so.
#include <algorithm>
#include <iterator>

#include "compiler/module/module.h"
#include "compiler/module/module_internal.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "core/error/error.h"
#include "services/files/cfi_files.h"
#include "services/listing/listing.h"

namespace {

constexpr int32_t MODULE__ACCESS_REPLACE = 3;  // create, or replace at a keeping close
constexpr int32_t MODULE__KEEP = 0;
constexpr int32_t MODULE__DISCARD = 1;

// Symbols that the symbol section carries: counted as they are written, so that the
// header and the count word always agree with the records.
int32_t MODULE__symbol_record_count() {
  int32_t count = 0;
  MODULE__for_each_program_symbol([&count](const char*, const int32_t* attributes) {
    if (SYM_is_listed_type(attributes[SYM_TYPE])) ++count;
  });
  return count;
}

void MODULE__write_call_table(MODULE_output* output) {
  const int32_t words = compiler_state.call_table_next_free - 1;
  if (words < 1 || words > MODULE_CALL_TABLE_MAXIMUM) {
    ERROR_internal(__FILE__, __LINE__, "call table of %d words", words);
  }
  MODULE__put_words(output, compiler_state.call_table, words);
}

}  // namespace

void module_write_records(MODULE_output* output) {
  MODULE__put_halfword(output, static_cast<int16_t>(compiler_state.module_revision));
  const int32_t symbols = MODULE__symbol_record_count();
  const int32_t header[] = {compiler_state.proc_flag, compiler_state.program_counter,
                            compiler_state.data_size, MODULE_SYMBOL_RECORD_WORDS * symbols + 1};
  MODULE__put_words(output, header, static_cast<int32_t>(std::size(header)));
  module_write_arguments(output);
  MODULE__write_call_table(output);
  module_write_labels(output);
  module_write_code(output);
  MODULE__put_word(output, symbols);
  module_write_symbols(output);
}

void module_write(int32_t* status) {
  const int32_t type = compiler_state.interactive_flag == INTERACTIVE_YES ? MODULE_TYPE_INTERACTIVE
                                                                          : MODULE_TYPE_UNIVERSAL;
  compiler_state.interactive_flag = 0;
  MODULE_output output{-1, 0};
  fm1000_(&compiler_state.program_name, &MODULE__ACCESS_REPLACE, &type, &output.channel);
  if (output.channel < 0) {
    *status = output.channel;
    return;
  }
  module_write_records(&output);
  // A module that could not be written whole is dropped; an old one of the name stays.
  const int32_t disposition = output.status < 0 ? MODULE__DISCARD : MODULE__KEEP;
  int32_t closed = 0;
  fm1400_(&output.channel, &disposition, &closed);
  if (output.status < 0 || closed < 0) {
    *status = output.status < 0 ? output.status : closed;
    return;
  }
  LIST_write_text(type == MODULE_TYPE_INTERACTIVE ? "INTERACTIVE LINK FILE" : "UNIVERSAL LINK FILE");
  *status = LIST_write_text("");
}
