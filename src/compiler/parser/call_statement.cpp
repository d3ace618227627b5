// call_statement_parse: the subprogram name of a CALL and what may follow it.
#include <cstdint>
#include <string_view>

#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer.h"
#include "compiler/parser/parser_internal.h"

namespace {

// Characters a subprogram name may not begin with.
constexpr std::string_view NAME_FORBIDDEN_FIRST = " !$%:@";

// The string literal of the name, checked and written after the call-name instruction.
bool subprogram_name_written() {
  const COMPILER_token_record& token = compiler_state.token_record;
  if (token.word[TOKEN_TYPE] != TOKEN_STRING) {
    PARSE__fail(1, PARSE_ERROR_SUBPROGRAM_NAME);
    return false;
  }
  const int32_t length = CMSG_bounded_length(token.literal);
  if (length > IC_CALL_NAME_MAXIMUM) {
    PARSE__fail(8, PARSE_ERROR_NAME_LENGTH);
    return false;
  }
  if (length > 0 && NAME_FORBIDDEN_FIRST.find(token.literal.text[0]) != std::string_view::npos) {
    PARSE__fail(8, PARSE_ERROR_SUBMODULE_NAME);
    return false;
  }
  ic_emit_call_name(token.literal.text, length);
  return true;
}

// The main loop goes on with the token after this one, and ends the statement there.
void hand_back() { PARSE__token()[TOKEN_TYPE] = -1; }

}  // namespace

void call_statement_parse() {
  if (!PARSE__push_token(PARSE__token())) {
    hand_back();
    return;
  }
  scan_operand();
  if (!subprogram_name_written()) {
    hand_back();
    return;
  }
  scan_operand();
  const int32_t type = PARSE__token()[TOKEN_TYPE];
  if (type == TOKEN_COMMA) return;  // the arguments follow
  if (type == TOKEN_END) {
    opstack_entry keyword{};
    PARSE__pop_and_emit(&keyword);
  } else {
    PARSE__fail(1, PARSE_ERROR_SYNTAX);
  }
  hand_back();
}
