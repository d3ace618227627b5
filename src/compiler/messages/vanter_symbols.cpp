// The message lines that name a symbol: the current symbol, a program symbol by position,
// and an argument of the code generator's argument list.
#include <cstring>
#include <string_view>

#include "compiler/messages/vanter.h"
#include "compiler/messages/vanter_internal.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"

namespace {

// Writes the error lines that name a symbol. Each routine turns its number into the shown number
// and text, fetches the symbol before reading its name from symbol_info, and passes the listing
// status to VANTER__count.
struct VANTER_shown {
  int32_t number;
  std::string_view text;
  // The "%.*s" precision must be an int, and it bounds the text because a string_view need not end
  // in a zero byte.
  int text_length() const { return static_cast<int>(text.size()); }
};

VANTER_shown VANTER__shown(int32_t number) {
  const int32_t shown = compile_error_number(number);
  return {shown, compile_error_text(shown)};
}

// The current symbol's name, six blanks for a name the compiler made up.
const char* VANTER__visible_name() {
  return sym_is_generated() != 0 ? "      " : compiler_state.symbol_info.name;
}

}  // namespace

void compile_error_symbol(int32_t number) {
  const VANTER_shown shown = VANTER__shown(number);
  sym_fetch();
  // The count takes the caller's number, not the shown one: 517 is printed as 111 but counted as
  // 517.
  VANTER__count(listing_printf("Error no. %d (%.6s) in line no. %d: %.*s", shown.number,
                               VANTER__visible_name(), VANTER__line_number(), shown.text_length(),
                               shown.text.data()),
                number);
}

void compile_error_label(int32_t number) {
  const VANTER_shown shown = VANTER__shown(number);
  sym_fetch_abs();
  VANTER__count(listing_printf("Error no. %d in line no. %d (%.6s): %.*s", shown.number,
                               VANTER__line_number(), VANTER__visible_name(), shown.text_length(),
                               shown.text.data()),
                number);
}

void compile_error_argument(int32_t number) {
  const VANTER_shown shown = VANTER__shown(number);
  sym_fetch();
  const char* name = compiler_state.symbol_info.name;
  const int32_t top = compiler_state.operand_stack_top;
  const int32_t base = compiler_state.argument_base;
  int32_t status = 0;
  // With the stack top at the argument base there is no position to give.
  if (top == base) {
    status = listing_printf("Error no. %d %.6s in line no. %d: %.*s", shown.number, name,
                            VANTER__line_number(), shown.text_length(), shown.text.data());
  } else {
    // Stack indexes are halved into pairs. With top 12, word 3 holding 3 and base 8, first_pair is
    // 6 - 3 = 3 and the argument shown is 4 - 3 + 1 = 2.
    const int32_t first_pair = top / 2 - compiler_state.token_record.word[TOKEN_WORD3];
    status = listing_printf("Error no. %d %.6s at argument no. %d in line no. %d: %.*s", shown.number,
                            name, base / 2 - first_pair + 1, VANTER__line_number(), shown.text_length(),
                            shown.text.data());
  }
  // A failed write from either branch adds error 102 before the error itself.
  VANTER__count(status, number);
}
