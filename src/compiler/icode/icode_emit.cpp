// ic_emit: the only writer of instructions, folding constant arithmetic, negated constants
// and subrange counts into the instructions already written for the statement.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "compiler/icode/icode_internal.h"
#include "compiler/messages/vanter.h"
#include "core/fpe/fpe.h"
#include "services/fm/fm.h"
#include "services/state/state.h"

namespace {

constexpr int32_t ERROR_DIVISION_BY_ZERO = 40;
constexpr int32_t ERROR_EMPTY_SUBRANGE = 33;
constexpr double DIVISION_BY_ZERO_RESULT = 2147483647.0;
constexpr int32_t SUBRANGE_OPEN = -1;  // element count known only at run time
constexpr int32_t OPSTACK_SUBRANGE_WORD = 3;

int32_t& instruction_count() { return compiler_state.statement_instruction_count; }
int32_t* last() { return compiler_state.last_instruction; }

double constant_value(const int32_t* words) {
  double value = 0.0;
  std::memcpy(&value, &words[1], sizeof value);
  return value;
}

void set_constant_value(int32_t* words, double value) { std::memcpy(&words[1], &value, sizeof value); }

bool last_is_constant() { return instruction_count() >= 1 && last()[0] == IC_OP_CONSTANT; }

// The statement's instructions as they stand in the file, so that folding looks back
// without reading the file: the first written_count of them, up to KEPT_MAXIMUM. They are
// gathered here and handed to IC__pending only when something else is to follow them there
// (a name trailer, a record) or the statement is flushed: the first handed_count of them
// have been. Only the statement's latest instructions wait here: while any do,
// written_count is the statement's instruction count.
constexpr int32_t KEPT_MAXIMUM = 1024;
int32_t written[KEPT_MAXIMUM * IC_INSTRUCTION_WORDS];
int32_t written_count = 0;
int32_t handed_count = 0;

int32_t* written_at(int32_t index) { return &written[index * IC_INSTRUCTION_WORDS]; }

void keep_written(int32_t index, const int32_t* words) {
  if (index >= KEPT_MAXIMUM) return;
  std::memcpy(written_at(index), words, sizeof(ic_instruction));
  written_count = index + 1;
}

// Instruction `index` of the statement.
ic_instruction instruction_at(int32_t index) {
  ic_instruction instruction{};
  if (index < written_count) {
    std::memcpy(instruction.word, written_at(index), sizeof instruction);
    return instruction;
  }
  // Only a statement that ic_emit did not write from its start, or one longer than what is
  // kept: read it back.
  ic_flush();
  FM_position end{};
  fm_ftn_ask_position(&IC__SLOT, &end);
  IC__seek_instruction(index);
  IC__read_instruction(&instruction);
  fm_ftn_set_position(&IC__SLOT, &end);
  return instruction;
}

// The constant before the last instruction, when the last two are both constants.
bool constant_pair(ic_instruction* earlier) {
  if (instruction_count() < 2 || last()[0] != IC_OP_CONSTANT) return false;
  *earlier = instruction_at(instruction_count() - 2);
  return earlier->word[0] == IC_OP_CONSTANT;
}

// Counts are truncated toward zero and held to the int32 range.
int32_t truncated_count(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double folded_value(int32_t opcode, double x, double y) {
  switch (opcode) {
    case IC_OP_POWER:
      if (y == 0.0) return 1.0;
      return KOFPE_checked([&] { return std::pow(x, y); });
    case IC_OP_MULTIPLY: return KOFPE_checked([&] { return x * y; });
    case IC_OP_DIVIDE: {
      const double zero = 0.0;
      const int32_t tolerance = 0;
      int32_t equal = 0;
      tol_equal(&y, &zero, &tolerance, &equal);
      if (equal != 0) {
        compile_error(ERROR_DIVISION_BY_ZERO);
        return DIVISION_BY_ZERO_RESULT;
      }
      return KOFPE_checked([&] { return x / y; });
    }
    case IC_OP_ADD: return KOFPE_checked([&] { return x + y; });
    default: return KOFPE_checked([&] { return x - y; });
  }
}

// The rewrite of the last instruction `back` words before the end, in the file itself: for a
// statement whose start was written out before it ended.
void rewrite_in_file(int32_t back) {
  ic_flush();
  FM_position end{};
  fm_ftn_ask_position(&IC__SLOT, &end);
  const int64_t block_words = sys_parameter(SYS_PARAMETER_BLOCK_WORDS);
  const int64_t at = end.block * block_words + end.word - back;
  const FM_position position{static_cast<int32_t>(at / block_words),
                             static_cast<int32_t>(at % block_words)};
  fm_ftn_set_position(&IC__SLOT, &position);
  fm_ftn_write_words(&IC__SLOT, &IC_INSTRUCTION_WORDS, last());
}

// Overwrites instruction `index` of the statement, a constant like every instruction
// after it, with the last instruction; the writing goes on just after it. Constants have no
// trailer, so the instruction lies a whole number of instructions back from the end.
void rewrite_last_at(int32_t index) {
  if (index >= handed_count && index < written_count) {
    keep_written(index, last());  // the instructions from index on are still only here
    return;
  }
  IC__hand_over();
  const int32_t back = (instruction_count() - index) * IC_INSTRUCTION_WORDS;
  if (IC__pending.size() >= back) {
    IC__pending.drop(back);
    IC__write_words(last());
  } else {
    rewrite_in_file(back);
  }
  if (written_count >= index) keep_written(index, last());
  handed_count = written_count;
}

// x op y for two constants: the result replaces the earlier constant.
bool fold_binary(int32_t opcode) {
  ic_instruction earlier{};
  if (!constant_pair(&earlier)) return false;
  set_constant_value(last(), folded_value(opcode, constant_value(earlier.word), constant_value(last())));
  rewrite_last_at(instruction_count() - 2);
  --instruction_count();
  return true;
}

bool fold_negation() {
  if (!last_is_constant()) return false;
  set_constant_value(last(), -constant_value(last()));
  rewrite_last_at(instruction_count() - 1);
  return true;
}

// The operand-stack entry under a subrange being written, when it is a subscript entry.
int32_t* subscript_entry() {
  const int32_t first = compiler_state.operand_stack_top - 1 - OPSTACK_ENTRY_WORDS;
  if (first < 0 || first + OPSTACK_ENTRY_WORDS > OPERAND_STACK_WORDS) return nullptr;
  int32_t* entry = &compiler_state.operand_stack[first];
  return entry[0] == IC_OP_SUBSCRIPT_END ? entry : nullptr;
}

// The element count of A..A+k: k + 1 when the last four instructions are [24 A] [24 A]
// [21 k] [11].
bool same_variable_plus_constant(double* count) {
  if (instruction_count() < 4 || last()[0] != IC_OP_ADD) return false;
  const ic_instruction low = instruction_at(instruction_count() - 4);
  const ic_instruction high = instruction_at(instruction_count() - 3);
  const ic_instruction step = instruction_at(instruction_count() - 2);
  if (low.word[0] != IC_OP_NUMBER || high.word[0] != IC_OP_NUMBER || low.word[1] != high.word[1] ||
      step.word[0] != IC_OP_CONSTANT)
    return false;
  *count = constant_value(step.word) + 1.0;
  return true;
}

// Sets the subscript entry's element count; false when the range is empty (error 33) and
// the subrange is not to be written.
bool count_subrange() {
  int32_t* entry = subscript_entry();
  if (entry == nullptr) return true;
  ic_instruction low{};
  double count = 0.0;
  if (constant_pair(&low)) {
    count = constant_value(last()) - constant_value(low.word) + 1.0;
  } else if (!same_variable_plus_constant(&count)) {
    entry[OPSTACK_SUBRANGE_WORD] = SUBRANGE_OPEN;
    return true;
  }
  const int32_t n = truncated_count(count);
  // A..A+k with k below 0 is as empty as 3..1.
  if (n <= 0) {
    compile_error(ERROR_EMPTY_SUBRANGE);
    return false;
  }
  entry[OPSTACK_SUBRANGE_WORD] = n;
  return true;
}

// Opcodes that are written 14 higher: the type-34 aliases -7, -8, -9 become 7, 6, 5.
bool written_shifted(int32_t opcode) { return opcode <= -7 || opcode > 33; }

}  // namespace

void ic_emit(const int32_t* instruction) {
  if (written_count > instruction_count()) {
    // The count was set back: a new statement, whose instructions take the places of those
    // kept, which go to the file first.
    IC__hand_over();
    written_count = instruction_count();
    handed_count = written_count;
  }
  int32_t words[IC_INSTRUCTION_WORDS];
  std::memcpy(words, instruction, sizeof words);
  const int32_t opcode = words[0];
  if (opcode >= IC_OP_POWER && opcode <= IC_OP_SUBTRACT) {
    if (fold_binary(opcode)) return;
  } else if (opcode == IC_OP_NEGATION) {
    if (fold_negation()) return;
  } else if (opcode == ic_subrange) {
    if (!count_subrange()) return;
  } else if (written_shifted(opcode)) {
    words[0] = static_cast<int32_t>(static_cast<int64_t>(opcode) + 14);
  }
  if (written_count == instruction_count() && written_count < KEPT_MAXIMUM) {
    keep_written(written_count, words);
  } else {
    IC__hand_over();
    IC__write_words(words);
  }
  ++instruction_count();
  std::memcpy(last(), words, sizeof words);
  // The statement is whole: the file gets it in one transfer.
  if (words[0] == IC_OP_END_OF_STATEMENT) ic_flush();
}

void IC__hand_over() {
  if (handed_count >= written_count) return;
  IC__pending.append(written_at(handed_count), (written_count - handed_count) * IC_INSTRUCTION_WORDS);
  handed_count = written_count;
}

void IC__reset_written() {
  written_count = 0;
  handed_count = 0;
}
