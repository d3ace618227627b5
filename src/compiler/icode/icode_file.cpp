// The intermediate file's records and moving about inside the current statement.
#include <algorithm>

#include "compiler/icode/icode_internal.h"
#include "services/fm/fm.h"

namespace {

COMPILER_position statement_start{};

void write_word(int32_t word) {
  const int32_t one = 1;
  fm_ftn_write_words(&IC__SLOT, &one, &word);
}

// Past the name trailer whose length word is next in the file.
void skip_call_name_trailer() {
  const int32_t one = 1;
  int32_t length = 0;
  fm_ftn_read_words(&IC__SLOT, &one, &length);
  length = std::clamp(length, 0, IC_CALL_NAME_MAXIMUM);
  fm_ftn_skip_bytes(&IC__SLOT, &length);
}

}  // namespace

void ic_skip(int32_t n) {
  const int32_t one = 1;
  const int32_t operands = IC_INSTRUCTION_WORDS - 1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t opcode = 0;
    fm_ftn_read_words(&IC__SLOT, &one, &opcode);
    fm_ftn_skip_words(&IC__SLOT, &operands);
    if (opcode == IC_OP_CALL_NAME) skip_call_name_trailer();
  }
}

void IC__seek_instruction(int32_t index) {
  const FM_position start{statement_start.block, statement_start.word};
  fm_ftn_set_position(&IC__SLOT, &start);
  ic_skip(index);
}

void IC__read_instruction(ic_instruction* instruction) {
  fm_ftn_read_words(&IC__SLOT, &IC_INSTRUCTION_WORDS, instruction->word);
  if (instruction->word[0] == IC_OP_CALL_NAME) skip_call_name_trailer();
}

void IC__write_words(const int32_t* words) {
  fm_ftn_write_words(&IC__SLOT, &IC_INSTRUCTION_WORDS, words);
}

void ic_write_label_record(int32_t label_symbol) {
  const int32_t record[2] = {IC_RECORD_LABEL, label_symbol};
  const int32_t two = 2;
  fm_ftn_write_words(&IC__SLOT, &two, record);
}

void ic_write_statement_record(double line_number) {
  write_word(IC_RECORD_STATEMENT);
  const int32_t one = 1;
  fm_ftn_write_doubles(&IC__SLOT, &one, &line_number);
  compiler_state.statement_instruction_count = 0;
  std::copy_n(ic_end_of_statement.word, IC_INSTRUCTION_WORDS, compiler_state.last_instruction);
  FM_position here{};
  fm_ftn_ask_position(&IC__SLOT, &here);
  statement_start = {here.block, here.word};
}

void ic_write_end_record() {
  write_word(IC_RECORD_END);
  FM_position end{};
  fm_ftn_ask_position(&IC__SLOT, &end);
  compiler_state.intermediate_end = {end.block, end.word};
}

void ic_emit_call_name(const char* name, int32_t length) {
  ic_emit(ic_call_name.word);
  const int32_t kept = std::clamp(length, 0, IC_CALL_NAME_MAXIMUM);
  write_word(kept);
  fm_ftn_write_bytes(&IC__SLOT, &kept, name);
}

COMPILER_position ic_statement_start() { return statement_start; }

void IC__reset_state() { statement_start = {}; }
