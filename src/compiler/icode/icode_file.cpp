// The intermediate file's records and moving about inside the current statement.
#include <algorithm>
#include <cstring>

#include "compiler/icode/icode_internal.h"
#include "services/fm/fm.h"

// Records and name trailers are appended to one word run, which ic_flush writes out. Each writer
// calls IC__hand_over first, so that instructions ic_emit still gathers land ahead of what follows
// them. ic_write_statement_record marks where a statement's instructions begin, and
// IC__seek_instruction walks forward from that mark, because name trailers make instructions
// differ in length.
FM_word_run IC__pending{IC__SLOT};

namespace {

COMPILER_position statement_start{};

// Past the name trailer whose length word is next in the file.
void skip_call_name_trailer() {
  const int32_t one = 1;
  int32_t length = 0;
  fm_ftn_read_words(&IC__SLOT, &one, &length);
  length = std::clamp(length, 0, IC_CALL_NAME_MAXIMUM);
  fm_ftn_skip_bytes(&IC__SLOT, &length);
}

}  // namespace

void ic_flush() {
  IC__hand_over();
  IC__pending.flush();
}

void ic_skip(int32_t n) {
  ic_flush();
  const int32_t one = 1;
  const int32_t operands = IC_INSTRUCTION_WORDS - 1;
  // The opcode is read apart from its operands, as it tells whether a trailer follows them.
  for (int32_t i = 0; i < n; ++i) {
    int32_t opcode = 0;
    fm_ftn_read_words(&IC__SLOT, &one, &opcode);
    fm_ftn_skip_words(&IC__SLOT, &operands);
    if (opcode == IC_OP_CALL_NAME) skip_call_name_trailer();
  }
}

void IC__seek_instruction(int32_t index) {
  ic_flush();
  const FM_position start{statement_start.block, statement_start.word};
  fm_ftn_set_position(&IC__SLOT, &start);
  ic_skip(index);
}

void IC__read_instruction(ic_instruction* instruction) {
  fm_ftn_read_words(&IC__SLOT, &IC_INSTRUCTION_WORDS, instruction->word);
  if (instruction->word[0] == IC_OP_CALL_NAME) skip_call_name_trailer();
}

void ic_write_label_record(int32_t label_symbol) {
  const int32_t record[2] = {IC_RECORD_LABEL, label_symbol};
  IC__hand_over();
  IC__pending.append(record, 2);
}

void ic_write_statement_record(double line_number) {
  int32_t record[3] = {IC_RECORD_STATEMENT};
  static_assert(sizeof line_number == 2 * sizeof(int32_t));
  std::memcpy(&record[1], &line_number, sizeof line_number);
  IC__hand_over();
  IC__pending.append(record, 3);
  // With the count back at 0, the next ic_emit drops the instructions kept from the statement
  // before.
  compiler_state.statement_instruction_count = 0;
  std::copy_n(ic_end_of_statement.word, IC_INSTRUCTION_WORDS, compiler_state.last_instruction);
  // Asked after the append, so that index 0 is the first instruction and not the record.
  const FM_position here = IC__pending.position();
  statement_start = {here.block, here.word};
}

void ic_write_end_record() {
  IC__hand_over();
  IC__pending.append_word(IC_RECORD_END);
  // Flushed before the position is asked, so that intermediate_end, where ic_input_start ends the
  // input, takes in the end record.
  ic_flush();
  FM_position end{};
  fm_ftn_ask_position(&IC__SLOT, &end);
  compiler_state.intermediate_end = {end.block, end.word};
}

void ic_emit_call_name(const char* name, int32_t length) {
  ic_emit(ic_call_name.word);
  const int32_t kept = std::clamp(length, 0, IC_CALL_NAME_MAXIMUM);
  // The characters packed four to a word, a last partial word padded with zero bytes.
  int32_t trailer[1 + (IC_CALL_NAME_MAXIMUM + 3) / 4] = {kept};
  std::memcpy(&trailer[1], name, static_cast<size_t>(kept));
  // ic_emit may still hold the call instruction; without this the trailer would precede it.
  IC__hand_over();
  // A 5-character name takes 1 + (5 + 3) / 4 = 3 words.
  IC__pending.append(trailer, 1 + (kept + 3) / 4);
}

COMPILER_position ic_statement_start() { return statement_start; }

void IC__reset_state() {
  statement_start = {};
  IC__reset_written();
  IC__pending.discard();
}
