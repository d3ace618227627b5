// The compiler's own listing lines: the banner before pass 1, the summary line and the
// symbol listing of pass 4.
#include <string_view>

#include "compiler/codelist/codelist.h"
#include "compiler/driver/compile_passes.h"
#include "compiler/messages/vanter.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "services/bytes/bytes.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/listing/listing.h"
#include "services/state/state.h"

namespace {

// This width sizes the buffer that xlis_ fills and is also the length handed to mpak_ by address,
// so the two agree.
constexpr int32_t COMPILE__NUMBER_COLUMNS = 8;
constexpr int32_t COMPILE__TYPE_NAME_LENGTH = 10;
// Seven cells of ten characters, one per listed type, in the order of the type numbers from
// SYM_TYPE_ENTITY up. The padding blanks count: a cell is found by multiplication, so a name of
// another length would shift those after it.
constexpr std::string_view COMPILE__TYPE_NAMES =
    "ENTITY    ENT ARRAY NUMBER    NUM ARRAY STR ARRAY STRING    LABEL     ";
constexpr std::string_view COMPILE__SYMBOL_HEADER = "NAME      TYPE          ADDR              DIM";

// The number's digits as xlis_ right-justifies them in 8 columns, appended at *length.
void COMPILE__append_number(int32_t value, char* line, int32_t* length) {
  char columns[COMPILE__NUMBER_COLUMNS];
  xlis_(&value, columns);
  mpak_(columns, &COMPILE__NUMBER_COLUMNS, line, length);
}

void COMPILE__append_text(std::string_view text, char* line, int32_t* length) {
  for (const char c : text) line[(*length)++] = c;
}

// A name that starts with a blank or a digit keeps a symbol out of the listing, except for a
// string array. A label with a negative first dimension is shown in the code listing mode alone.
bool COMPILE__listed(const symbol_entry& entry) {
  const int32_t type = entry.attributes[SYM_TYPE];
  if (!SYM_is_listed_type(type)) return false;
  if (type != SYM_TYPE_STR_ARRAY &&
      (entry.name[0] == ' ' || (entry.name[0] >= '0' && entry.name[0] <= '9')))
    return false;
  return type != SYM_TYPE_LABEL || entry.attributes[SYM_DIM1] >= 0 || listing_mode == LISTING_MODE_CODE;
}

// One symbol line; the listing's status.
int32_t COMPILE__list_symbol(const symbol_entry& entry) {
  // The string array type is exchanged for its listing type before the name table is indexed. The
  // index itself is not checked here, so a symbol has to pass COMPILE__listed first.
  int32_t type = entry.attributes[SYM_TYPE];
  if (type == SYM_TYPE_STR_ARRAY) type = SYM_TYPE_LISTED_STR_ARRAY;
  const char* type_name =
      COMPILE__TYPE_NAMES.data() + COMPILE__TYPE_NAME_LENGTH * (type - SYM_TYPE_ENTITY);
  const int32_t* value = &entry.attributes[SYM_VALUE];
  const int32_t* dim1 = &entry.attributes[SYM_DIM1];
  const int32_t* dim2 = &entry.attributes[SYM_DIM2];
  const int32_t* dim3 = &entry.attributes[SYM_DIM3];
  const char* name = entry.name;
  if (type == SYM_TYPE_ENTITY || type == SYM_TYPE_NUMBER || type == SYM_TYPE_LABEL)
    return LIST_write_formatted("%.6A    %.10A%-12I  ", name, type_name, value);
  // The first zero dimension ends the columns: dimensions 3, 4, 0 print as 3 and 4. The numbers go
  // to the formatter by address.
  if (*dim2 == 0) return LIST_write_formatted("%.6A    %.10A%-12I %-12I", name, type_name, value, dim1);
  if (*dim3 == 0)
    return LIST_write_formatted("%.6A    %.10A%-12I %-12I %-12I  ", name, type_name, value, dim1, dim2);
  return LIST_write_formatted("%.6A    %.10A%-12I %-12I %-12I %-12I            ", name, type_name, value,
                              dim1, dim2, dim3);
}

}  // namespace

void compile_banner(const CMSG* specification) {
  LIST_write_formatted("TESSARIMATH VELT COMPILER, REV %-02i", &compiler_state.module_revision);
  LIST_write_text("");
  CMSG name;
  int32_t status = 0;
  fm1850_(specification, &COMPILER_SOURCE_TYPE, &name, &status);
  // A name that cannot be formed is printed as empty, so the PROGRAM line still appears.
  if (status < 0) name.length = 0;
  LIST_write_formatted("PROGRAM : %c", &name);
  LIST_write_text("");
}

void compile_summary() {
  LIST_write_text("");
  const COMPILER_state& state = compiler_state;
  // Three numbers take 24 characters and the longest texts 19 and 9, which makes 52 of the 88
  // bytes. Longer texts must still fit, since the append helpers check no bound.
  char line[3 * COMPILE__NUMBER_COLUMNS + 64];
  int32_t length = 0;
  COMPILE__append_number(state.error_count, line, &length);
  COMPILE__append_text(state.error_count == 1 ? " ERROR, PROGRAM = " : " ERRORS, PROGRAM = ", line,
                       &length);
  COMPILE__append_number(state.program_counter, line, &length);
  COMPILE__append_text(", DATA = ", line, &length);
  COMPILE__append_number(state.data_size, line, &length);
  // The buffer has no terminating null, so its length goes along with it.
  LIST_write_text({line, static_cast<size_t>(length)});
}

// The first nonzero listing status stops the walk and is entered once through error_count_add.
// Pass 4 runs this before the summary line and before it looks at the error count.
void symbol_listing() {
  if (compiler_state.symbol_count == 0) return;
  int32_t failed = LIST_write_text("");
  if (failed == 0) failed = LIST_write_text(COMPILE__SYMBOL_HEADER);
  int32_t cursor = 0;
  while (failed == 0) {
    symbol_entry entry{};
    int32_t number = 0;
    symtab_next_program(&cursor, entry.name, entry.attributes, &number);
    // Symbol number 0 marks the end of the table; the cursor carries the place from one turn to
    // the next.
    if (number == 0) break;
    if (COMPILE__listed(entry)) failed = COMPILE__list_symbol(entry);
  }
  if (failed != 0) error_count_add(COMPILE_ERROR_LISTING_FAILED);
}
