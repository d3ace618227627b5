// The actions of the precedence table: pushing operators and keywords, reducing them into
// instructions, commas and parentheses of argument and subscript lists, and the errors.
#include <cstdint>

#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/parser/parser_internal.h"
#include "compiler/symbols/symtab.h"

namespace {

constexpr opstack_entry NEGATION{OPSTACK_CODE_NEGATION, 95, 0, 0, 0};
constexpr int32_t EDA_CODE_FIRST_RESERVED = 100;  // EDA codes that may not begin a statement
constexpr int32_t EDA_CODE_LAST_RESERVED = 2046;

int32_t* top() { return PARSE__top(); }
int32_t* below_top() { return PARSE__entry(1); }
bool top_seen() { return top()[OPSTACK_SEEN] == 1; }
int32_t token_type() { return PARSE__token()[TOKEN_TYPE]; }
int32_t last_opcode() { return compiler_state.last_instruction[0]; }

PARSE_step pushed(bool fitted) { return fitted ? PARSE_step::next : PARSE_step::end; }

void empty_argument() {
  ic_emit(ic_empty_argument.word);
  PARSE__count_add(top(), 1);
}

// The argument just closed in a keyword's list.
bool argument_closed() {
  if (!vector_argument_check()) return false;
  type7_arguments_end(PARSE__previous());
  plain_arguments_end(PARSE__previous());
  return true;
}

// 1
PARSE_step push_binary() {
  if (!top_seen()) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERATORS);
  argument_weight_add();
  return pushed(PARSE__push_token(PARSE__token()));
}

// 2: a binary plus or minus after an operand, else a sign.
PARSE_step plus_or_minus() {
  if (top_seen()) return pushed(PARSE__push_token(PARSE__token()));
  if (PARSE__previous()[TOKEN_TYPE] == TOKEN_PLUS) return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  if (token_type() == TOKEN_PLUS) return PARSE_step::next;
  top()[OPSTACK_SEEN] = 1;
  return pushed(PARSE__push(NEGATION));
}

// 3 and 4: a keyword or "(" where an operand may stand.
PARSE_step push_operand_like() {
  if (top_seen()) {
    return PARSE__fail(1, token_type() == TOKEN_LEFT_PARENTHESIS ? PARSE_ERROR_NOT_AN_ARRAY
                                                                 : PARSE_ERROR_SYNTAX);
  }
  top()[OPSTACK_SEEN] = 1;
  argument_weight_add();
  return pushed(PARSE__push_token(PARSE__token()));
}

// 5: a negation hands its count to a call-like entry below it.
PARSE_step reduce() {
  const int32_t* reduced = top();
  if (reduced[OPSTACK_SEEN] != 1) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERATORS);
  if (reduced[OPSTACK_CODE] == OPSTACK_CODE_NEGATION) {
    int32_t* below = below_top();
    PARSE__count_add(below, is_call_like(below[OPSTACK_CODE]) != 0 ? reduced[OPSTACK_COUNT] : 1);
  }
  opstack_entry popped{};
  return PARSE__pop_and_emit(&popped) ? PARSE_step::again : PARSE_step::end;
}

// 6
PARSE_step pop_unchecked() {
  opstack_entry popped{};
  return PARSE__pop_and_emit(&popped) ? PARSE_step::again : PARSE_step::end;
}

// 7
PARSE_step assignment() {
  if (!top_seen()) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERATORS);
  if (!PARSE__push_token(PARSE__token())) return PARSE_step::end;
  ic_emit(ic_mark.word);
  return PARSE_step::next;
}

// 8: only the parentheses of an EDA symbol hold a list.
PARSE_step comma_in_parentheses() {
  if (below_top()[OPSTACK_CODE] != SYM_TYPE_EDA) return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  if (!top_seen()) {
    empty_argument();
  } else if (!vector_argument_check()) {
    return PARSE_step::end;
  }
  top()[OPSTACK_SEEN] = 0;
  return PARSE_step::next;
}

bool is_relation_or_boolean(int32_t opcode) { return opcode >= -6 && opcode <= -3; }

// The condition keyword that carries the statement after its comma (IFTHEN and ELSEIF
// need none).
bool is_logical_if(const int32_t* entry) {
  return PARSE__is_condition_keyword(entry) && PARSE__entry_code(entry[OPSTACK_VALUE]) == PARSE_IF_CODE;
}

// The condition of a keyword that carries one ends at the comma: the keyword is written and
// the rest of the statement starts afresh at the bottom. IF's statement must follow.
PARSE_step condition_complete() {
  const bool statement_needed = is_logical_if(top());
  opstack_entry keyword{};
  if (!PARSE__pop_and_emit(&keyword)) return PARSE_step::end;
  top()[OPSTACK_SEEN] = 0;
  PARSE__set_previous(PARSE_BOTTOM_TOKEN);
  scan_operand_after_condition();
  if (statement_needed && token_type() == TOKEN_END) return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  return PARSE__statement_head(false);
}

// 9
PARSE_step comma_in_arguments() {
  if (!top_seen()) {
    empty_argument();
  } else if (PARSE__is_condition_keyword(top()) && is_relation_or_boolean(last_opcode())) {
    return condition_complete();
  } else if (!argument_closed()) {
    return PARSE_step::end;
  }
  top()[OPSTACK_SEEN] = 0;
  return PARSE_step::next;
}

// 10
PARSE_step arguments_end() {
  // A complete condition of IF that the statement ends: the comma and the statement after
  // it are missing.
  if (is_logical_if(top()) && top_seen() && is_relation_or_boolean(last_opcode()))
    return PARSE__fail(1, PARSE_ERROR_MISSING_COMMA);
  if (top_seen()) {
    if (!argument_closed()) return PARSE_step::end;
  } else if (PARSE__previous()[TOKEN_TYPE] == TOKEN_COMMA) {
    empty_argument();
  }
  opstack_entry keyword{};
  if (!PARSE__pop_and_emit(&keyword)) return PARSE_step::end;
  eda_arguments_end(PARSE__previous());
  return PARSE_step::again;
}

// 11: the "(" is not written; what it enclosed counts for the entry below.
PARSE_step parenthesis_close() {
  if (below_top()[OPSTACK_CODE] == SYM_TYPE_EDA) {
    if (!vector_argument_check()) return PARSE_step::end;
  } else if (!top_seen()) {
    return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  }
  opstack_entry parenthesis{};
  PARSE__pop(&parenthesis);
  int32_t* owner = top();
  int64_t weight = 1;
  if (is_call_like(owner[OPSTACK_CODE]) != 0 && !PARSE__is_condition_keyword(owner))
    weight = parenthesis.count;
  PARSE__count_add(owner, weight);
  return PARSE_step::next;
}

// 12: a statement may not end on a bare value.
PARSE_step statement_end() {
  const int32_t opcode = last_opcode();
  if (opcode == IC_OP_SUBSCRIPT_END || opcode >= IC_OP_CALL_NAME)
    return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  return PARSE_step::end;
}

// 19
PARSE_step keyword_operand() {
  int32_t* token = PARSE__token();
  token[TOKEN_TYPE] = PARSE_KEYWORD_OPERAND_TYPE;
  if (top_seen()) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERANDS);
  top()[OPSTACK_SEEN] = 1;
  PARSE__count_add(top(), 1);
  ic_emit(token);
  return PARSE_step::next;
}

// 20
PARSE_step subscript_comma() {
  if (!top_seen()) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERATORS);
  PARSE__count_add(top(), 1);
  top()[OPSTACK_SEEN] = 0;
  return PARSE_step::next;
}

// Entries whose argument lists cannot take a subrange counted only at run time.
bool refuses_open_subrange(int32_t code) {
  return (code >= -9 && code <= -7) || (code >= 4 && code <= 7);
}

// 21: a subrange in the list makes the element a vector of its count.
PARSE_step subscript_close() {
  if (!top_seen()) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERATORS);
  opstack_entry subscript{};
  PARSE__pop(&subscript);
  int32_t* owner = top();
  if (subscript.subrange != 0 && is_call_like(owner[OPSTACK_CODE]) != 0) {
    if (subscript.subrange > 0) {
      PARSE__count_add(owner, static_cast<int64_t>(subscript.subrange) - 1);
    } else if (subscript.subrange == OPSTACK_SUBRANGE_OPEN) {
      if (refuses_open_subrange(owner[OPSTACK_CODE])) return PARSE__fail(1, PARSE_ERROR_RANGE_USE);
      owner[OPSTACK_SUBRANGE] = OPSTACK_SUBRANGE_OPEN;
    }
  }
  PARSE__emit_entry(subscript);
  return PARSE_step::again;
}

// 25
PARSE_step statement_eda() {
  top()[OPSTACK_SEEN] = 1;
  const int32_t code = PARSE__entry_code(PARSE__token()[TOKEN_VALUE]);
  if (code >= EDA_CODE_FIRST_RESERVED && code <= EDA_CODE_LAST_RESERVED) {
    return PARSE__fail(1, PARSE_ERROR_LEFT_FUNCTION);
  }
  argument_weight_add();
  return pushed(PARSE__push_token(PARSE__token()));
}

// The actions that only report an error, with their marker's distance before the column.
struct PARSE_error_action {
  int32_t action;
  int32_t back;
  int32_t number;
};

constexpr PARSE_error_action ERROR_ACTIONS[] = {
    {13, 1, PARSE_ERROR_SYNTAX},
    {14, 2, PARSE_ERROR_UNBALANCED},
    {15, 1, PARSE_ERROR_LEFT_FUNCTION},
    {16, 3, PARSE_ERROR_FUNCTION_AFTER_EQUALS},
    {17, 3, PARSE_ERROR_FUNCTION_IN_EXPRESSION},
    {18, 1, PARSE_ERROR_LEFT_EXPRESSION},
    {22, 1, PARSE_ERROR_AFTER_RANGE},
    {23, 1, PARSE_ERROR_RANGE_USE},
    {26, 1, PARSE_ERROR_RANGE_IN_PARENTHESES},
};

PARSE_step error_action(int32_t action) {
  for (const PARSE_error_action& entry : ERROR_ACTIONS) {
    if (entry.action == action) return PARSE__fail(entry.back, entry.number);
  }
  compile_error(PARSE_ERROR_TABLE);  // action 24, a token no action takes
  return PARSE_step::end;
}

}  // namespace

PARSE_step PARSE__perform(int32_t action) {
  switch (action) {
    case 1: return push_binary();
    case 2: return plus_or_minus();
    case 3:
    case 4: return push_operand_like();
    case 5: return reduce();
    case 6: return pop_unchecked();
    case 7: return assignment();
    case 8: return comma_in_parentheses();
    case 9: return comma_in_arguments();
    case 10: return arguments_end();
    case 11: return parenthesis_close();
    case 12: return statement_end();
    case 19: return keyword_operand();
    case 20: return subscript_comma();
    case 21: return subscript_close();
    case 25: return statement_eda();
    default: return error_action(action);
  }
}
