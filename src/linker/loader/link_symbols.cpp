// A module's symbols, relocated and appended to SYMTBL after its records.
#include <cstdlib>

#include "linker/loader/link_module_file.h"
#include "linker/loader/loader.h"
#include "services/wf/wf.h"

namespace {

// Copies a module's symbols from its file to the end of SYMTBL, giving each entry two more words
// for its relocated address. The new end is saved only after the last entry, so a failure midway
// leaves symtbl_end at the old one.
constexpr int32_t LINK__LABEL_TYPE = 28;
constexpr int32_t LINK__NAME_WORDS = LINK_SYMBOL_NAME_BYTES / LINK_WORD_BYTES;
constexpr int32_t LINK__ADDRESS_FIELD = 4;
// 2 name words and 5 fields come from the file; block and word follow, 9 in all.
constexpr int32_t LINK__ENTRY_WORDS = LINK__NAME_WORDS + LINK_SYMBOL_FIELDS + LINK_ADDRESS_WORDS;

}  // namespace

void link_load_symbols(LINK_module* module, int32_t* status) {
  const int32_t id = link_state.symtbl_id;
  wf_seek(&id, &link_state.symtbl_end);
  const int32_t count = LINK_read_word(module->channel, status);
  if (*status < 0) return;
  // A negative count would read as the end of the symbol table.
  if (count < 0) {
    *status = LINK_RECORDS_BAD_VALUE;
    return;
  }
  const int32_t one = 1;
  wf_write_ints(&id, &one, &count);
  for (int32_t i = 0; i < count; ++i) {
    int32_t entry[LINK__ENTRY_WORDS];
    LINK_read_words(module->channel, LINK__NAME_WORDS + LINK_SYMBOL_FIELDS, entry, status);
    if (*status < 0) return;
    const int32_t address = entry[LINK__NAME_WORDS + LINK__ADDRESS_FIELD];
    const int32_t type = entry[LINK__NAME_WORDS];
    // Its absolute value does not fit in an int32_t, so it must not reach std::abs.
    if (address == INT32_MIN) {
      *status = LINK_RECORDS_BAD_VALUE;
      return;
    }
    // Labels count from the module's first code word, other symbols from the current code
    // position, which is the data start once the code has filled its area.
    FM_position relocated = type == LINK__LABEL_TYPE ? module->placement.code : module->code;
    const int32_t distance = std::abs(address);
    link_add_address(&distance, &relocated);
    // The sign only marks an indirect address: -5 lies 5 words past the base, with bit 15 set in
    // its block.
    if (address < 0) relocated.block |= LINK_DUMMY_FLAG;
    entry[LINK__ENTRY_WORDS - 2] = relocated.block;
    entry[LINK__ENTRY_WORDS - 1] = relocated.word;
    wf_write_ints(&id, &LINK__ENTRY_WORDS, entry);
  }
  wf_tell(&id, &link_state.symtbl_end);
}
