// The interpreter loop of one call: operand classes, registers, the output buffer and its
// packing, sub-grammars, statement handlers and the generate step.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "compiler/codegen/codegen.h"
#include "compiler/definitions/definitions.h"
#include "compiler/grammar/grammar.h"
#include "compiler/grammar/grammar_internal.h"
#include "compiler/handlers/handlers.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Item codes: the operand classes, which accept one operand each, and the codes with a
// role of their own.
enum : int32_t {
  ITEM_RETURN = 1,
  ITEM_NUM_VALUE = 2,
  ITEM_NUM_ADDRESS = 3,
  ITEM_NUM_VARIABLE = 4,
  ITEM_ENT_VALUE = 5,
  ITEM_ENT_ADDRESS = 6,
  ITEM_ENT_VARIABLE = 7,
  ITEM_STR_VALUE = 8,
  ITEM_STR_ADDRESS = 9,
  ITEM_STR_VARIABLE = 10,
  ITEM_LABEL = 11,
  ITEM_MARKER = 12,
  ITEM_DEFINITIONS_VALUE = 13,
  ITEM_SUB_GRAMMAR = 14,
  ITEM_HANDLER = 15,
  ITEM_JUMP = 16,
  ITEM_NOTHING = 17,
  ITEM_OPTIONAL = 18,
  ITEM_APPEND_WORD = 19,
  ITEM_OPERAND_COUNT = 20,
  ITEM_RELATION = 21,
  ITEM_ALTERNATIVES = 22,
  ITEM_REPETITION = 23,
  ITEM_GENERATE = 24,
  ITEM_ADD = 25,
  ITEM_SUBTRACT = 26,
  ITEM_COPY = 27,
  ITEM_SET = 28,
  ITEM_LIMIT = 29,
  ITEM_PACK_VALUE = 30,
  ITEM_COUNT_NUMERIC = 31,
  ITEM_COUNT_ENTITY = 32,
  ITEM_COUNT_STRING = 33,
  ITEM_APPEND_REGISTER = 34,
  ITEM_PACK_REGISTER = 35,
  ITEM_TEST_NEXT = 36,
  ITEM_EMIT_CODE = 37,
  ITEM_ERROR = 38,
  ITEM_BOOLEAN = 39,
  ITEM_SUBRANGE = 40,
  ITEM_NUM_SECTION = 41,
  ITEM_ENT_SECTION = 42,
  ITEM_STR_SECTION = 43,
  // Codes above this one are reported as error 511 by execute.
  ITEM_LAST = ITEM_STR_SECTION,
};

enum : int32_t {
  ERROR_INVALID_FIELD = 70,
  ERROR_TOO_MANY_FIELDS = 71,
  ERROR_BAD_ITEM_INDEX = 503,
  ERROR_TOO_FEW_OPERANDS = 504,
  ERROR_BAD_HANDLER = 505,
  ERROR_NOT_AN_OPERAND_CLASS = 506,
  ERROR_BAD_COPY_TARGET = 507,
  ERROR_OUTPUT_FULL = 508,
  ERROR_NO_SUB_GRAMMAR = 509,
  ERROR_BAD_CODE = 510,
  ERROR_BAD_ITEM_CODE = 511,
  ERROR_BAD_REGISTER = 512,
  ERROR_FIELD_TOO_WIDE = 522,
};

// Relation operands: definitions values 501 to 504 give the relation codes 1 to 4, 598
// and 599 give 6 and 7; a numeric operand of type 2 to 4 gives 8.
constexpr int32_t RELATION_VALUE_FIRST = 501;
// The range ends are inclusive, and each range maps onto consecutive relation codes.
constexpr int32_t RELATION_VALUE_LAST = 504;
constexpr int32_t RELATION_CODE_FIRST = 1;
constexpr int32_t RELATION_VALUE_HIGH_FIRST = 598;
constexpr int32_t RELATION_VALUE_HIGH_LAST = 599;
constexpr int32_t RELATION_CODE_HIGH_FIRST = 6;
constexpr int32_t RELATION_CODE_NUMERIC = 8;

// This bounds the collected words alone, while the next limit bounds them together with the
// registers: 42 words leave room for 6 registers, and a seventh gives error 508.
constexpr int32_t OUTPUT_WORDS = 42;
constexpr int32_t EMITTED_WORDS_MAXIMUM = 48;
constexpr int32_t PACK_GROUP_BITS = 16;
// Added to the positions and jump numbers of a sub-grammar, these two offsets move them into the
// second area, so both grammars can be held at once.
constexpr int32_t SUB_BASE = GRAMMAR_AREA_ITEMS;
constexpr int32_t SUB_JUMP_OFFSET = GRAMMAR_AREA_JUMPS;
// A grammar runs a few hundred items at most; one that jumps in a circle is stopped here.
constexpr int32_t STEP_LIMIT = 20000;

// The state of one call. Item and register numbers count from 1; base and jump_offset are both 0
// in the main grammar and change together when a sub-grammar is entered or left.
struct GRAMMAR_machine {
  int32_t ip = 1;
  int32_t base = 0;
  int32_t jump_offset = 0;
  // Zero means that no sub-grammar is waiting to return.
  int32_t return_ip = 0;
  // Slot 0 is spare, so a register number indexes the array directly.
  std::array<int32_t, GRAMMAR_REGISTER_COUNT + 1> r{};  // r[1..15]
  std::array<int32_t, OUTPUT_WORDS> out{};
  int32_t out_count = 0;
  int32_t pack_index = 0;  // output word being packed
  int32_t pack_cursor = 0;
  bool packing = false;
  int32_t op2 = 0;
  int32_t code = 0;  // the entry's code, made positive
  bool ended = false;
  // It starts as failure, so a path that ends the call without setting a status reports -1.
  int32_t status = -1;
};

// The operand pointer lives in the shared compiler state rather than in the machine. It counts
// stack words from 1 and stands on the type word of the next pair, with the value word just after
// it; hence the index less one for the type.
int32_t& argument_pointer() { return compiler_state.argument_base; }
int32_t stack_top() { return compiler_state.operand_stack_top; }
bool operand_left() { return argument_pointer() < stack_top(); }
int32_t operand_type() { return compiler_state.operand_stack[argument_pointer() - 1]; }
int32_t operand_value() { return compiler_state.operand_stack[argument_pointer()]; }

// The classes that alternatives and repetition may name.
bool is_plain_operand_class(int32_t code) {
  return code >= ITEM_NUM_VALUE && code <= ITEM_DEFINITIONS_VALUE;
}
// Code 0 counts as a class although no operand belongs to it, so executing such an item gives
// error 70.
bool is_operand_class(int32_t code) {
  return code == 0 || is_plain_operand_class(code) || (code >= ITEM_BOOLEAN && code <= ITEM_STR_SECTION);
}
// The items whose first argument goes straight into the register array without passing through
// reg; decode_at limits it for them.
bool is_register_code(int32_t code) {
  return code == ITEM_OPERAND_COUNT || code == ITEM_RELATION ||
         (code >= ITEM_COUNT_NUMERIC && code <= ITEM_APPEND_REGISTER);
}

// Whether an operand of this type and value belongs to the class.
bool class_accepts(int32_t operand_class, int32_t a1, int32_t type, int32_t value) {
  switch (operand_class) {
    case ITEM_NUM_VALUE: return type == CG_NUM_VALUE;
    case ITEM_NUM_ADDRESS: return type == CG_NUM_ADDRESS || type == CG_NUM_TEMP_ADDRESS;
    case ITEM_NUM_VARIABLE: return type == CG_NUM_ADDRESS;
    case ITEM_ENT_VALUE: return type == CG_ENT_VALUE;
    case ITEM_ENT_ADDRESS: return type == CG_ENT_ADDRESS || type == CG_ENT_TEMP_ADDRESS;
    case ITEM_ENT_VARIABLE: return type == CG_ENT_ADDRESS;
    case ITEM_STR_VALUE: return type == CG_STR_VALUE;
    case ITEM_STR_ADDRESS: return type == CG_STR_ADDRESS || type == CG_STR_TEMP_ADDRESS;
    case ITEM_STR_VARIABLE: return type == CG_STR_ADDRESS;
    case ITEM_LABEL: return type == CG_LABEL;
    case ITEM_MARKER: return type == CG_MARKER;
    case ITEM_DEFINITIONS_VALUE:
      // Signs are ignored, so -7 matches 7. The 64-bit form is needed because the absolute value
      // of the lowest int32 does not fit in 32 bits.
      return type == CG_DEFINITIONS_VALUE && std::abs(int64_t{value}) == std::abs(int64_t{a1});
    case ITEM_BOOLEAN: return type == CG_BOOLEAN;
    case ITEM_SUBRANGE: return type == CG_SUBRANGE;
    case ITEM_NUM_SECTION: return type == CG_NUM_SECTION;
    case ITEM_ENT_SECTION: return type == CG_ENT_SECTION;
    case ITEM_STR_SECTION: return type == CG_STR_SECTION;
    default: return false;  // class 0 accepts nothing
  }
}

void advance_operand() { argument_pointer() += 2; }

// The opcode a look-ahead (item 36) tests for: its 16-bit argument read as signed, so a
// grammar can look for the negative opcodes (argument end, subrange, relations).
int32_t look_ahead_opcode(int32_t a1) { return static_cast<int16_t>(static_cast<uint16_t>(a1)); }

// The pointer moves only on a match, so a refused operand can still be offered to another class.
bool accept(int32_t operand_class, int32_t a1) {
  if (!operand_left() || !class_accepts(operand_class, a1, operand_type(), operand_value())) return false;
  advance_operand();
  return true;
}

// Operand kinds that items 31 to 33 count.
bool counted_kind(int32_t item_code, int32_t type) {
  switch (item_code) {
    case ITEM_COUNT_NUMERIC:
      return type == CG_NUM_ADDRESS || type == CG_NUM_TEMP_ADDRESS || type == CG_NUM_SECTION ||
             type == CG_NUM_VECTOR_ARGUMENT;
    case ITEM_COUNT_ENTITY:
      return type == CG_ENT_ADDRESS || type == CG_ENT_TEMP_ADDRESS || type == CG_ENT_SECTION ||
             type == CG_ENT_ARRAY_ARGUMENT;
    // This branch serves the string count, item 33.
    default:
      return type == CG_STR_ADDRESS || type == CG_STR_TEMP_ADDRESS || type == CG_STR_SECTION ||
             type == CG_STR_ARRAY_ARGUMENT;
  }
}

// The relation code of a relation operand, 0 when the next operand is none.
int32_t relation_code() {
  if (!operand_left()) return 0;
  const int32_t type = operand_type();
  if (type == CG_DEFINITIONS_VALUE) {
    const int32_t value = operand_value();
    if (value >= RELATION_VALUE_FIRST && value <= RELATION_VALUE_LAST)
      return value - RELATION_VALUE_FIRST + RELATION_CODE_FIRST;
    if (value >= RELATION_VALUE_HIGH_FIRST && value <= RELATION_VALUE_HIGH_LAST)
      return value - RELATION_VALUE_HIGH_FIRST + RELATION_CODE_HIGH_FIRST;
    return 0;
  }
  return type >= CG_NUM_VALUE && type <= CG_NUM_TEMP_ADDRESS ? RELATION_CODE_NUMERIC : 0;
}

// One object interprets one call. The loop in run fetches an item and execute carries it out until
// a generate item, a handler or an error sets the end flag. Items consume operands from the left
// and collect results in the registers and the output words; generate then writes these as the
// call.
class GRAMMAR_interpreter {
 public:
  explicit GRAMMAR_interpreter(int32_t op2) { m_.op2 = op2; }

  int32_t run(int32_t entry_number) {
    COMPILER_symbol_info& entry = compiler_state.symbol_info;
    // The number has to be stored before sym_fetch, which works on the shared symbol record; the
    // code and the grammar position are read from that record afterwards.
    entry.number = entry_number;
    sym_fetch();
    // The lowest int32 has no positive counterpart and is held at INT32_MAX.
    m_.code = static_cast<int32_t>(
        std::min<int64_t>(std::abs(int64_t{entry.attributes[SYM_VALUE]}), INT32_MAX));
    // With the stack top at 9 and two pairs, the first operand is at 5 and the pointer reaches 9
    // after both. The 64-bit product cannot overflow, and a negative pair count puts the start
    // above the top, which is refused.
    const int64_t first = int64_t{stack_top()} - 2 * int64_t{m_.op2};
    if (first <= 2 || first > stack_top()) return fail(ERROR_TOO_FEW_OPERANDS);
    argument_pointer() = static_cast<int32_t>(first);
    // The second and third dimension of the entry hold the block and word of its grammar.
    if (!GRAMMAR__load(GRAMMAR_area::main, {entry.attributes[SYM_DIM2], entry.attributes[SYM_DIM3]})) {
      return unreadable();
    }
    for (int32_t step = 0; !m_.ended; ++step) {
      // The index is tested before each fetch, so jump targets and a grammar that runs off its end
      // are both stopped here.
      if (step == STEP_LIMIT || m_.ip < 1 || m_.ip > GRAMMAR_PROGRAM_SLOTS)
        return fail(ERROR_BAD_ITEM_INDEX);
      // The fetch has already moved ip on, so while an item executes ip stands on the one that
      // follows. The optional, alternatives, repetition and look-ahead items rely on this.
      execute(fetch());
    }
    return m_.status;
  }

 private:
  GRAMMAR_machine m_;

  // Setting the end flag does not leave the current method, so callers must return by themselves
  // after a failure.
  int32_t fail(int32_t number) {
    compile_error(number);
    m_.ended = true;
    m_.status = -1;
    return -1;
  }
  // A grammar the file does not hold whole is the file's fault, not the program's.
  int32_t unreadable() {
    // The listing gets the notice about the file besides the numbered error.
    definitions_report_unreadable();
    return fail(ERROR_BAD_ITEM_INDEX);
  }
  void invalid_field() {
    compile_error_argument(ERROR_INVALID_FIELD);
    m_.ended = true;
    m_.status = -1;
  }

  // The item at ip, with a register argument above 15 replaced by 15 after error 512.
  GRAMMAR_item decode_at(int32_t ip) {
    // Unlike a failure, a bad register does not end the call: interpretation goes on with register
    // 15, which keeps the index inside the array.
    GRAMMAR_item item = GRAMMAR__decode(GRAMMAR__item_word(ip));
    if (is_register_code(item.code) && item.a1 > GRAMMAR_REGISTER_COUNT) {
      compile_error(ERROR_BAD_REGISTER);
      item.a1 = item.a2 = GRAMMAR_REGISTER_COUNT;
    }
    return item;
  }
  GRAMMAR_item fetch() { return decode_at(m_.ip++); }

  // A register index of the two-argument codes, kept in 1..15.
  int32_t& reg(int32_t index) {
    // The same substitution as in decode_at, for the items that name a register beside another
    // argument.
    if (index < 1 || index > GRAMMAR_REGISTER_COUNT) {
      compile_error(ERROR_BAD_REGISTER);
      index = GRAMMAR_REGISTER_COUNT;
    }
    return m_.r[static_cast<size_t>(index)];
  }

  // False means the call has already been ended with error 508.
  bool append(int32_t word) {
    if (m_.out_count == OUTPUT_WORDS) {
      fail(ERROR_OUTPUT_FULL);
      return false;
    }
    m_.out[static_cast<size_t>(m_.out_count++)] = word;
    return true;
  }

  // Fields fill a word from its low bits up. A 4-bit 3 followed by an 8-bit 5 gives 3 + 5 * 16 =
  // 83 with the cursor at 12; a 6-bit field would then reach 18 and opens a new word.
  void pack(int32_t bits, int32_t value) {
    if (bits > PACK_GROUP_BITS) {
      fail(ERROR_FIELD_TOO_WIDE);
      return;
    }
    // A field is not split between words, so the bits left over in the old word stay zero.
    if (!m_.packing || m_.pack_cursor + bits > PACK_GROUP_BITS) {
      if (!append(0)) return;
      // The index is kept because plain words may be appended between two fields; a later field
      // still goes into the word opened here.
      m_.pack_index = m_.out_count - 1;
      m_.pack_cursor = 0;
      m_.packing = true;
    }
    // The width is at most 16 at this point, and the mask drops the value bits above it without an
    // error.
    const uint32_t mask = (1u << bits) - 1u;
    auto& word = m_.out[static_cast<size_t>(m_.pack_index)];
    word = static_cast<int32_t>(static_cast<uint32_t>(word) |
                                ((static_cast<uint32_t>(value) & mask) << m_.pack_cursor));
    m_.pack_cursor += bits;
  }

  void jump(int32_t j) {
    if (j < 1 || j > GRAMMAR_AREA_JUMPS) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    // A target outside the program is caught by the loop's index check.
    const int64_t target = int64_t{GRAMMAR__jump(m_.jump_offset + j)} + m_.base;
    // Clamping keeps the conversion to 32 bits exact, while both limits still lie outside the
    // program.
    m_.ip = static_cast<int32_t>(std::clamp<int64_t>(target, 0, GRAMMAR_PROGRAM_SLOTS + 1));
  }

  // Takes the whole run of matching operands. With none it leaves the register alone and returns
  // false, which is an error for a plain item but a jump for an optional one.
  bool count_kind(int32_t item_code, int32_t r) {
    int32_t count = 0;
    while (operand_left() && counted_kind(item_code, operand_type())) {
      advance_operand();
      ++count;
    }
    if (count == 0) return false;
    m_.r[static_cast<size_t>(r)] = count;
    return true;
  }

  void call_sub_grammar(int32_t k) {
    COMPILER_position at{};
    if (!GRAMMAR__sub_position(k, &at)) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    // The position is switched only after the load succeeded.
    if (!GRAMMAR__load(GRAMMAR_area::sub, at)) {
      unreadable();
      return;
    }
    // This is already the item after the call, since the fetch moved ip on.
    m_.return_ip = m_.ip;
    m_.base = SUB_BASE;
    m_.jump_offset = SUB_JUMP_OFFSET;
    m_.ip = SUB_BASE + 1;
  }

  // The two offsets go back to 0 along with ip, or later jumps would use the sub-grammar's table.
  void return_from_sub_grammar() {
    if (m_.return_ip == 0) {
      fail(ERROR_NO_SUB_GRAMMAR);
      return;
    }
    m_.ip = m_.return_ip;
    m_.return_ip = 0;
    m_.base = 0;
    m_.jump_offset = 0;
  }

  // The item that follows is tried here on behalf of the loop. If it matches, its effect is done
  // and it is skipped; if not, the jump is taken and no error is raised.
  void optional(int32_t j) {
    // An optional item in the last slot has no follower, and the loop has not yet tested the
    // advanced index.
    if (m_.ip < 1 || m_.ip > GRAMMAR_PROGRAM_SLOTS) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    // Decoded without moving ip, so that only a match passes the item.
    const GRAMMAR_item next = decode_at(m_.ip);
    bool matched = false;
    if (is_operand_class(next.code)) {
      matched = accept(next.code, next.a1);
    } else if (next.code >= ITEM_COUNT_NUMERIC && next.code <= ITEM_COUNT_STRING) {
      matched = count_kind(next.code, next.a1);
    } else if (next.code == ITEM_RELATION) {
      const int32_t relation = relation_code();
      matched = relation != 0;
      if (matched) {
        m_.r[static_cast<size_t>(next.a1)] = relation;
        advance_operand();
      }
    } else if (next.code == ITEM_TEST_NEXT) {
      const int32_t wanted = look_ahead_opcode(next.a1);
      // A match also consumes the instruction from the intermediate file.
      matched = ic_match_next(1, &wanted);
    } else {
      fail(ERROR_NOT_AN_OPERAND_CLASS);
      return;
    }
    if (matched) ++m_.ip;
    else jump(j);
  }

  // The first class that fits wins and its place goes into the register: with three classes and a
  // match on the second, the register gets 2 and ip passes all three.
  void alternatives(int32_t r, int32_t n) {
    if (m_.ip + n - 1 > GRAMMAR_PROGRAM_SLOTS) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    int32_t chosen = 0;
    // The loop runs on after a match to check the remaining codes, but accept is no longer called,
    // so at most one operand is taken.
    for (int32_t k = 1; k <= n; ++k) {
      const GRAMMAR_item choice = GRAMMAR__decode(GRAMMAR__item_word(m_.ip + k - 1));
      if (!is_plain_operand_class(choice.code)) {
        fail(ERROR_NOT_AN_OPERAND_CLASS);
        return;
      }
      if (chosen == 0 && accept(choice.code, choice.a1)) chosen = k;
    }
    if (chosen == 0) {
      invalid_field();
      return;
    }
    reg(r) = chosen;
    m_.ip += n;
  }

  // Takes as many operands as it can up to the upper bound. With bounds 1 and 3 and five matching
  // operands, three are taken and two stay for later items; a lower bound of 0 lets none pass.
  void repetition(int32_t low, int32_t high) {
    if (m_.ip > GRAMMAR_PROGRAM_SLOTS) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    const GRAMMAR_item repeated = GRAMMAR__decode(GRAMMAR__item_word(m_.ip));
    if (!is_plain_operand_class(repeated.code)) {
      fail(ERROR_NOT_AN_OPERAND_CLASS);
      return;
    }
    int32_t accepted = 0;
    while (accepted < high && accept(repeated.code, repeated.a1)) ++accepted;
    if (accepted < low) {
      invalid_field();
      return;
    }
    // The repeated class was handled here and must not be executed again.
    ++m_.ip;
  }

  void relation(int32_t r) {
    const int32_t code = relation_code();
    if (code == 0) {
      invalid_field();
      return;
    }
    m_.r[static_cast<size_t>(r)] = code;
    // The operand is used up even when it is numeric, and only the relation code remains of it.
    advance_operand();
  }

  void run_handler(int32_t handler) {
    if (handler > HANDLER_ELSEIF) {
      fail(ERROR_BAD_HANDLER);
      return;
    }
    // Numbers below 1 run the DO handler. The handler sees the registers from R1 on and sets the
    // status of the call itself.
    statement_handler_run(handler < 1 ? HANDLER_DO : handler, &m_.r[1], &m_.status);
    // No generate step follows a handler.
    m_.ended = true;
  }

  // Each check comes before the first emitted word, so a refused call leaves no part of itself in
  // the object code.
  void generate(int32_t registers, int32_t result_kind) {
    // Operands that no item consumed mean too many fields. The status is still -1 here, so ending
    // is enough to report failure.
    if (operand_left()) {
      compile_error_symbol(ERROR_TOO_MANY_FIELDS);
      m_.ended = true;
      return;
    }
    if (registers > GRAMMAR_REGISTER_COUNT) {
      fail(ERROR_BAD_REGISTER);
      return;
    }
    // The count leaves out the code and itself: 2 registers and 3 output words give a count of 5
    // and 7 emitted words.
    const int32_t count = m_.out_count + registers;
    if (count > EMITTED_WORDS_MAXIMUM) {
      fail(ERROR_OUTPUT_FULL);
      return;
    }
    int32_t type = 0;
    int32_t value = 0;
    if (!result_pair(result_kind, &type, &value)) {
      fail(ERROR_BAD_CODE);
      return;
    }
    code_emit(m_.code);
    code_emit(count);
    for (int32_t k = 1; k <= registers; ++k) code_emit(m_.r[static_cast<size_t>(k)]);
    for (int32_t k = 0; k < m_.out_count; ++k) code_emit(m_.out[static_cast<size_t>(k)]);
    // All pairs of the call come off before the result goes on, so the result takes their place on
    // the stack.
    compiler_state.operand_stack_top -= 2 * m_.op2;
    if (type != 0) stack_push_pair(type, value);
    m_.status = 0;
    m_.ended = true;
  }

  // Turns the result kind into the pair to push: kind 4 gives type 16 with value 12. Kind 0 gives
  // type 0, which pushes nothing, and a kind outside the table is refused.
  static bool result_pair(int32_t kind, int32_t* type, int32_t* value) {
    struct result {
      int32_t kind, type, value;
    };
    static constexpr result results[] = {
        {0, 0, 0},  {1, 2, 0},  {2, 6, 0},  {3, 10, 0},  {4, 16, 12}, {5, 16, 3},  {6, 15, 0},
        {7, 38, 0}, {8, 39, 0}, {9, 40, 0}, {34, 34, 0}, {35, 35, 3}, {37, 37, 0},
    };
    for (const result& r : results) {
      if (r.kind == kind) {
        *type = r.type;
        *value = r.value;
        return true;
      }
    }
    return false;
  }

  void execute(const GRAMMAR_item& item) {
    const int32_t a1 = item.a1;
    const int32_t a2 = item.a2;
    if (item.code > ITEM_LAST) {
      compile_error(ERROR_BAD_ITEM_CODE);
      // After the report the call is still generated with the words collected so far, provided no
      // operand is left over.
      generate(0, 0);
      return;
    }
    if (is_operand_class(item.code)) {
      if (!accept(item.code, a1)) invalid_field();
      return;
    }
    switch (item.code) {
      case ITEM_RETURN: return_from_sub_grammar(); break;
      case ITEM_SUB_GRAMMAR: call_sub_grammar(a1); break;
      case ITEM_HANDLER: run_handler(a1); break;
      case ITEM_JUMP: jump(a1); break;
      case ITEM_NOTHING: break;
      case ITEM_OPTIONAL: optional(a1); break;
      case ITEM_APPEND_WORD: append(a1); break;
      case ITEM_OPERAND_COUNT: m_.r[static_cast<size_t>(a1)] = m_.op2; break;
      case ITEM_RELATION: relation(a1); break;
      case ITEM_ALTERNATIVES: alternatives(a1, a2); break;
      case ITEM_REPETITION: repetition(a1, a2); break;
      case ITEM_GENERATE: generate(a1, a2); break;
      case ITEM_ADD: reg(a1) += a2; break;
      case ITEM_SUBTRACT: reg(a1) -= a2; break;
      case ITEM_COPY:
        // A bad target ends the call with error 507, whereas a bad source is replaced by register
        // 15.
        if (a2 > GRAMMAR_REGISTER_COUNT) fail(ERROR_BAD_COPY_TARGET);
        else reg(a2) = reg(a1);
        break;
      case ITEM_SET: reg(a1) = a2; break;
      case ITEM_LIMIT:
        // Only the upper side is tested; a register equal to the limit passes.
        if (reg(a1) > a2) invalid_field();
        break;
      case ITEM_PACK_VALUE: pack(a1, a2); break;
      case ITEM_COUNT_NUMERIC:
      case ITEM_COUNT_ENTITY:
      case ITEM_COUNT_STRING:
        if (!count_kind(item.code, a1)) invalid_field();
        break;
      case ITEM_APPEND_REGISTER: append(m_.r[static_cast<size_t>(a1)]); break;
      case ITEM_PACK_REGISTER: pack_register(a1, a2); break;
      case ITEM_TEST_NEXT: test_next(); break;
      case ITEM_EMIT_CODE: emit_code(a1); break;
      // The argument is the error number, so a grammar can reject a call with an error of its own.
      case ITEM_ERROR: fail(a1); break;
      default: break;
    }
  }

  // A register value too large for its field is an error here, where the mask in pack would cut it
  // silently. In 4 bits 15 fits, but 16 shifted right by 4 leaves 1 and fails. Only the low 16
  // bits are examined.
  void pack_register(int32_t bits, int32_t r) {
    const int32_t value = reg(r);
    if (bits < PACK_GROUP_BITS && ((static_cast<uint32_t>(value) & 0xFFFFu) >> bits) != 0) {
      fail(ERROR_FIELD_TOO_WIDE);
      return;
    }
    pack(bits, value);
  }

  // R1 tells whether the next instruction's opcode is a1 of the item that follows.
  void test_next() {
    if (m_.ip < 1 || m_.ip > GRAMMAR_PROGRAM_SLOTS) {
      fail(ERROR_BAD_ITEM_INDEX);
      return;
    }
    // The following item is only read for its argument; ip stays on it.
    const int32_t wanted = look_ahead_opcode(GRAMMAR__decode(GRAMMAR__item_word(m_.ip)).a1);
    m_.r[1] = ic_match_next(1, &wanted) ? 1 : 0;
  }

  // The word goes out at once, so it precedes the call's own code, which generate emits later.
  // Only these four codes are permitted.
  void emit_code(int32_t code) {
    if (code != 62 && code != 64 && code != 71 && code != 72) {
      fail(ERROR_BAD_CODE);
      return;
    }
    code_emit(code);
  }
};

}  // namespace

// A new interpreter for each call starts with zeroed registers and no output words. The operand
// count and the entry number are both taken from the current instruction before the run starts.
void codegen_call(int32_t* status) {
  const COMPILER_token_record& call = compiler_state.token_record;
  GRAMMAR_interpreter interpreter(call.word[TOKEN_WORD3]);
  *status = interpreter.run(call.word[TOKEN_VALUE]);
}
