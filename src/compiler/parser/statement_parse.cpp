// statement_parse: labels, the statement record, the head of the statement and the main
// loop over its tokens; operands are handled here, operators and keywords by the
// precedence table's actions.
#include <algorithm>
#include <cstdint>

#include "compiler/handlers/handlers.h"
#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/parser/parser_internal.h"
#include "compiler/parser/precedence_table.h"
#include "compiler/symbols/symtab.h"

namespace {

constexpr int32_t OPERAND_FIRST_TYPE = 20;
constexpr int32_t LABEL_PREVIOUS[TOKEN_WORD_COUNT] = {18, -1, -1, 0, 0};  // after a label

int32_t previous_token[TOKEN_WORD_COUNT];

int32_t token_type() { return PARSE__token()[TOKEN_TYPE]; }

bool is_array_type(int32_t type) {
  return type == SYM_TYPE_ENT_ARRAY || type == SYM_TYPE_NUM_ARRAY || type == SYM_TYPE_STR_ARRAY;
}

// An array followed by "(" opens its subscript list: the "(" stands for the element, the
// subscript entry above it counts the subscripts. Otherwise the array is used whole.
PARSE_step array_operand() {
  int32_t array[TOKEN_WORD_COUNT];
  std::copy_n(PARSE__token(), TOKEN_WORD_COUNT, array);
  PARSE__advance();
  if (token_type() == TOKEN_LEFT_PARENTHESIS) {
    if (!PARSE__push_token(PARSE__token())) return PARSE_step::end;
    int32_t* parenthesis = PARSE__top();
    PARSE__count_add(parenthesis, 1);
    parenthesis[OPSTACK_SEEN] = 1;
    if (!PARSE__push({OPSTACK_CODE_SUBSCRIPT, array[TOKEN_VALUE], 0, 0, 0})) return PARSE_step::end;
    ic_emit(ic_mark.word);
    return PARSE_step::next;
  }
  int32_t* top = PARSE__top();
  int32_t weight = 1;
  if (is_call_like(top[OPSTACK_CODE]) != 0 && !PARSE__is_condition_keyword(top)) {
    array_element_count(array, &weight);
  }
  PARSE__count_add(top, weight);
  return PARSE_step::current;
}

PARSE_step operand() {
  int32_t* top = PARSE__top();
  if (top[OPSTACK_SEEN] == 1) return PARSE__fail(1, PARSE_ERROR_ADJACENT_OPERANDS);
  top[OPSTACK_SEEN] = 1;
  const int32_t* token = PARSE__token();
  ic_emit(token);
  const int32_t type = token[TOKEN_TYPE];
  const int32_t gpa_elements = token[TOKEN_WORD5];
  if (type == SYM_TYPE_GPA && gpa_elements != 0) {
    PARSE__count_add(top, is_call_like(top[OPSTACK_CODE]) != 0 ? gpa_elements : 1);
    return PARSE_step::next;
  }
  if (is_array_type(type)) return array_operand();
  PARSE__count_add(top, 1);
  return PARSE_step::next;
}

// One token of the main loop: an operand, or an action of the table, repeated while the
// action leaves the token for the new top.
PARSE_step token_step() {
  const int32_t type = token_type();
  if (type == TOKEN_ERROR) return PARSE_step::end;
  // A declaration keyword wherever it stands in an executable statement: only pass 1 takes
  // declarations, and pass 3 has no rule for one.
  if (type == SYM_TYPE_DECLARATION) {
    compile_error(PARSE_ERROR_DECLARATION);
    return PARSE_step::end;
  }
  if (type != TOKEN_END) compiler_state.executable_seen = 1;
  if (type >= OPERAND_FIRST_TYPE) return operand();
  const int32_t row = PARSE__row(type);
  PARSE_step step = PARSE_step::again;
  while (step == PARSE_step::again) {
    const int32_t column = PARSE__column(PARSE__top()[OPSTACK_CODE]);
    if (row == 0 || column == 0) {
      compile_error(PARSE_ERROR_TABLE);
      return PARSE_step::end;
    }
    step = PARSE__perform(PARSE__action(row, column));
  }
  return step;
}

// The statements that open, split or close a loop or a block: a condition cannot carry
// them, as the rest of the loop or block would not depend on it.
bool loops_or_blocks(int32_t type, int32_t code) {
  if (type == PARSE_DO_TYPE && code == PARSE_DO_CODE) return true;
  return code == HANDLER_CODE_IFTHEN || code == HANDLER_CODE_ELSEIF || code == HANDLER_CODE_ELSE ||
         code == HANDLER_CODE_ENDIF;
}

// Labels before the statement: one is written as the label record; a second is an error.
bool labels_parsed() {
  bool labelled = false;
  while (token_type() == TOKEN_LABEL) {
    if (labelled) {
      PARSE__fail(1, PARSE_ERROR_SYNTAX);
      return false;
    }
    labelled = true;
    ic_write_label_record(PARSE__token()[TOKEN_VALUE]);
    scan_operand();
    PARSE__set_previous(LABEL_PREVIOUS);
  }
  return true;
}

}  // namespace

const int32_t* PARSE__previous() { return previous_token; }

void PARSE__set_previous(const int32_t* words) { std::copy_n(words, TOKEN_WORD_COUNT, previous_token); }

void PARSE__advance() {
  PARSE__set_previous(PARSE__token());
  scan_operand();
}

PARSE_step PARSE__fail(int32_t back, int32_t number) {
  syntax_error_at(compiler_state.line_buffer.column - back, number);
  return PARSE_step::end;
}

PARSE_step PARSE__statement_head(bool at_start) {
  const int32_t type = token_type();
  // A declaration is no statement a condition carries: token_step refuses it.
  const bool keyword =
      type == PARSE_CALL_TYPE || (!at_start && type != SYM_TYPE_DECLARATION && lex_is_keyword_type(type));
  const int32_t code = keyword ? PARSE__entry_code(PARSE__token()[TOKEN_VALUE]) : 0;
  if (type == PARSE_CALL_TYPE && code == PARSE_CALL_CODE) {
    call_statement_parse();
    return PARSE_step::next;
  }
  if (!at_start && keyword && loops_or_blocks(type, code)) return PARSE__fail(1, PARSE_ERROR_SYNTAX);
  return PARSE_step::current;
}

void statement_parse() {
  // The record carries the line the statement begins on, before continuation lines.
  const double line_number = compiler_state.line_number;
  PARSE__clear_stack();
  std::copy_n(ic_end_of_statement.word, IC_INSTRUCTION_WORDS, compiler_state.last_instruction);
  compiler_state.statement_instruction_count = 0;
  PARSE__push({OPSTACK_CODE_BOTTOM, 0, 0, 0, 0});
  PARSE__set_previous(PARSE_BOTTOM_TOKEN);
  scan_operand();
  const bool labels_good = labels_parsed();
  // Written also after a label error, so that every statement in the file has its record.
  ic_write_statement_record(line_number);
  PARSE_step step = labels_good ? PARSE__statement_head(true) : PARSE_step::end;
  while (step != PARSE_step::end) {
    if (step == PARSE_step::next) PARSE__advance();
    step = token_step();
  }
  ic_emit(ic_end_of_statement.word);
}
