// call_statement_parse: the subprogram name of a CALL and what may follow it.
#include <cstdint>
#include <string_view>

#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer.h"
#include "compiler/module/module.h"
#include "compiler/parser/parser_internal.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

// Characters a subprogram name may not begin with.
constexpr std::string_view NAME_FORBIDDEN_FIRST = " !$%:@";
// The module file of a name is the name and ".vei", one name component of at most
// UD_NAME_MAX characters: a longer name could never be compiled or linked.
constexpr int32_t MODULE_EXTENSION_LENGTH = 4;
constexpr size_t MODULE_NAME_MAXIMUM = UD_NAME_MAX - MODULE_EXTENSION_LENGTH;

// The linker looks for a module file under the name, without its trailing blanks, in the
// current directory and in those of the search list: it must be a valid file name without
// a directory part (so without a blank), short enough to take its extension.
bool names_a_module(const CMSG& literal) {
  if (NAME_FORBIDDEN_FIRST.find(literal.text[0]) != std::string_view::npos) return false;
  CMSG name = literal;
  const std::string_view text(literal.text, static_cast<size_t>(literal.length));
  const size_t length = text.find_last_not_of(' ') + 1;
  if (length > MODULE_NAME_MAXIMUM) return false;
  name.length = static_cast<int32_t>(length);
  return CFI_is_name_component(&name, MODULE_TYPE_UNIVERSAL);
}

// The string literal of the name, checked and written after the call-name instruction.
bool subprogram_name_written() {
  const COMPILER_token_record& token = compiler_state.token_record;
  const int32_t length = CMSG_bounded_length(token.literal);
  if (token.word[TOKEN_TYPE] != TOKEN_STRING || length == 0) {
    PARSE__fail(1, PARSE_ERROR_SUBPROGRAM_NAME);
    return false;
  }
  if (length > IC_CALL_NAME_MAXIMUM) {
    PARSE__fail(8, PARSE_ERROR_NAME_LENGTH);
    return false;
  }
  if (!names_a_module(token.literal)) {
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
