// Dispatch of the handlers, the call's operands and the generated labels.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/handlers/handlers.h"
#include "compiler/handlers/handlers_internal.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Routes a handler number to its handler and supplies what the handlers share: the position of the
// operands on the stack, label numbers and generated label symbols. HANDLERS__generated_label and
// HANDLERS__fetch_label work through compiler_state.symbol_info, so the label they handle replaces
// the current symbol.
constexpr int32_t ERROR_TOO_MANY_LABELS = 109;

}  // namespace

void statement_handler_run(int32_t handler, const int32_t* registers, int32_t* status) {
  *status = -1;
  switch (handler) {
    case HANDLER_DO: HANDLERS__do(registers, status); break;
    case HANDLER_CALL: HANDLERS__call(status); break;
    case HANDLER_RETURN: HANDLERS__return(status); break;
    case HANDLER_IFTHEN: HANDLERS__ifthen(status); break;
    case HANDLER_ELSE: HANDLERS__else(status); break;
    case HANDLER_ENDIF: HANDLERS__endif(status); break;
    case HANDLER_ELSEIF: HANDLERS__elseif(status); break;
    // A number outside 1 to 7 leaves status at -1.
    default: break;
  }
}

void handlers_reset() {
  HANDLERS__reset_do();
  HANDLERS__reset_if();
}

int32_t HANDLERS__operand_count() { return compiler_state.token_record.word[TOKEN_WORD3]; }

int32_t HANDLERS__first_operand() {
  // With the top at 11 and 3 operands, the first pair is at 5 and 6 and the last at 9 and 10.
  return compiler_state.operand_stack_top - 2 * HANDLERS__operand_count();
}

int32_t HANDLERS__new_label_number(bool checked) {
  // The counter goes up even past the limit, and the number is still returned after the error is
  // reported.
  const int32_t number = ++compiler_state.label_count;
  if (checked && number > LABEL_MAXIMUM) compile_error(ERROR_TOO_MANY_LABELS);
  return number;
}

int32_t HANDLERS__generated_label(int32_t number, const char suffix[2], int32_t label) {
  char columns[16];
  // Number 12 is padded on the left to eight columns, and the last four are two blanks and 12;
  // number 12345 would keep just 2345.
  std::snprintf(columns, sizeof columns, "%8d", number);
  COMPILER_symbol_info& current = compiler_state.symbol_info;
  std::memset(current.name, ' ', SYM_NAME_BYTES);
  // The last four of the eight columns, then the two letters.
  std::memcpy(current.name, columns + std::strlen(columns) - 4, 4);
  current.name[4] = suffix[0];
  current.name[5] = suffix[1];
  current.attributes[SYM_TYPE] = SYM_TYPE_LABEL;
  current.attributes[SYM_VALUE] = 0;
  current.attributes[SYM_DIM1] = -label;
  current.attributes[SYM_DIM2] = 0;
  current.attributes[SYM_DIM3] = 0;
  current.number = 1;  // a positive number makes sym_store insert it
  sym_store();
  // An inserted entry has a negative number, so a number that is not negative means the label was
  // not entered.
  return current.number < 0 ? current.number : 0;
}

bool HANDLERS__fetch_label(int32_t symbol) {
  if (symbol == 0) return false;
  compiler_state.symbol_info.number = symbol;
  sym_fetch();
  return true;
}

int32_t HANDLERS__label_number(int32_t symbol) {
  char name[SYM_NAME_BYTES];
  int32_t link = 0;
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  symtab_read_entry(symbol, name, &link, attributes);
  // The label number is stored negated in SYM_DIM1, so the sign is dropped here.
  return std::abs(attributes[SYM_DIM1]);
}
