// CALL and RETURN, and the table of called subprograms.
#include <algorithm>
#include <array>
#include <cstring>

#include "compiler/codegen/codegen.h"
#include "compiler/handlers/handlers.h"
#include "compiler/handlers/handlers_internal.h"
#include "compiler/messages/vanter.h"

namespace {

// Turns a CALL into an entry of name, argument count and (code, size) pairs, and keeps the entries
// in compiler_state.call_table. HANDLERS__call builds the entry in a local array and hands it to
// call_table_enter, which walks the table: a new name is appended, while a known name has its
// arguments compared with the stored ones. Code is emitted just for an accepted entry and refers
// to it by number. RETURN does not use the table.
constexpr int32_t ERROR_NEGATIVE_SUBRANGE = 33;
constexpr int32_t ERROR_ARGUMENT_COUNT = 72;
constexpr int32_t ERROR_ARRAY_SIZE = 73;
constexpr int32_t ERROR_ARGUMENT_TYPE = 74;
constexpr int32_t ERROR_ILLEGAL_ARGUMENT = 75;
constexpr int32_t ERROR_TOO_MANY_ARGUMENTS = 76;
constexpr int32_t ERROR_RETURN_IN_MAIN = 77;
constexpr int32_t ERROR_CALL_SPACE = COMPILE_ERROR_CALL_SPACE;

constexpr int32_t CALL_NAME_MAXIMUM = 30;
constexpr int32_t NAME_WORDS_MAXIMUM = (CALL_NAME_MAXIMUM + 1) / 2;
// The largest entry has 1 length word, 15 name words, 1 count word and 2 words for each of 25
// arguments, 67 in all.
constexpr int32_t ENTRY_WORDS_MAXIMUM = 1 + NAME_WORDS_MAXIMUM + 1 + 2 * CALL_ARGUMENT_MAXIMUM;

constexpr int32_t STATUS_ENTERED = 1;
constexpr int32_t STATUS_REFUSED = 2;

// Argument codes of the call table.
constexpr int32_t ARG_ENTITY = 22;
constexpr int32_t ARG_ENT_ARRAY = 23;
constexpr int32_t ARG_NUMBER = 24;
constexpr int32_t ARG_NUM_ARRAY = 25;
constexpr int32_t ARG_STRING = 27;
constexpr int32_t ARG_STR_ARRAY = 33;

struct ARG_kind {
  int32_t code;
  bool section;  // its size is the operand's element count
};

// The call-table code of an actual argument's operand type; code 0 for an illegal one.
ARG_kind argument_kind(int32_t type) {
  // Operand types and call-table codes are separate numberings that overlap: type 27 gives
  // ARG_ENT_ARRAY (23), not the code 27 of ARG_STRING. Types 5 and 25 both give code 25 and differ
  // just in the section flag, hence in the size word.
  switch (type) {
    case 3:
    case 4: return {ARG_NUMBER, false};
    case 5: return {ARG_NUM_ARRAY, false};
    case 7:
    case 8: return {ARG_ENTITY, false};
    case 9: return {ARG_ENT_ARRAY, false};
    case 11:
    case 12: return {ARG_STRING, false};
    case 25:
    case 26: return {ARG_NUM_ARRAY, true};
    case 27:
    case 28: return {ARG_ENT_ARRAY, true};
    case 31:
    case 32: return {ARG_STR_ARRAY, true};
    default: return {0, false};
  }
}

// Reports an error at argument k (1 = first) of the call.
void argument_error(int32_t number, int32_t k) {
  // The base is the 1-based stack index of the type word of pair k: with the first operand at 5,
  // argument 3 gives 9.
  compiler_state.argument_base = HANDLERS__first_operand() + 2 * (k - 1);
  compile_error_argument(number);
}

// Name bytes of a stored or new entry, blanks beyond its field.
char name_byte(const int32_t* entry, int32_t i) {
  const int32_t length = entry[0];
  // A name field has (length + 1) / 2 words of four bytes each, so length 5 has 3 words and 12
  // bytes. Past them lies the argument count, which must not be read as characters.
  if (i >= 4 * ((length + 1) / 2)) return ' ';
  const auto word = static_cast<uint32_t>(entry[1 + i / 4]);
  return static_cast<char>((word >> (8 * (i % 4))) & 0xFFu);
}

bool same_name(const int32_t* stored, const int32_t* entry) {
  // Going up to the longer length makes names equal when they differ only in trailing blanks.
  const int32_t longer = std::max(stored[0], entry[0]);
  for (int32_t i = 0; i < longer; ++i) {
    if (name_byte(stored, i) != name_byte(entry, i)) return false;
  }
  return true;
}

int32_t name_words(const int32_t* entry) { return (entry[0] + 1) / 2; }

// Checks a matching entry's arguments against the stored ones.
int32_t check_against(const int32_t* stored, const int32_t* entry) {
  const int32_t* stored_arguments = stored + 1 + name_words(stored);
  const int32_t* arguments = entry + 1 + name_words(entry);
  if (stored_arguments[0] != arguments[0]) {
    compiler_state.argument_base = compiler_state.operand_stack_top;
    compile_error_argument(ERROR_ARGUMENT_COUNT);
    return STATUS_REFUSED;
  }
  for (int32_t k = 1; k <= arguments[0]; ++k) {
    if (stored_arguments[2 * k - 1] != arguments[2 * k - 1]) {
      argument_error(ERROR_ARGUMENT_TYPE, k);
      return STATUS_REFUSED;
    }
    // The size is 0 for an argument that is no section, so a stored pair (25, 0) refuses a later
    // (25, 10) though the codes agree.
    if (stored_arguments[2 * k] != arguments[2 * k]) {
      argument_error(ERROR_ARRAY_SIZE, k);
      return STATUS_REFUSED;
    }
  }
  return STATUS_ENTERED;
}

// Words of the stored entry at word index `at` (1-based), or 0 when it does not fit the table.
int32_t stored_length(int32_t at) {
  const int32_t* table = compiler_state.call_table;
  const int32_t limit = compiler_state.call_table_next_free;
  if (at >= limit) return 0;
  const int32_t length = table[at - 1];
  if (length < 0 || length > CALL_NAME_MAXIMUM) return 0;
  // An entry at 2 with name length 5 has its argument count at 6; with 2 arguments it takes 2 + 3
  // + 4 = 9 words, and the next entry starts at 11.
  const int32_t count_at = at + 1 + (length + 1) / 2;
  if (count_at >= limit) return 0;
  const int32_t arguments = table[count_at - 1];
  if (arguments < 0 || arguments > CALL_ARGUMENT_MAXIMUM) return 0;
  const int32_t words = 2 + (length + 1) / 2 + 2 * arguments;
  return at + words <= limit ? words : 0;
}

}  // namespace

void call_table_enter(const int32_t* entry, int32_t count, int32_t* number, int32_t* status) {
  int32_t* table = compiler_state.call_table;
  const int32_t entries = table[0];
  int32_t at = CALL_TABLE_FIRST_FREE;
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t words = stored_length(at);
    // A zero length cannot advance the walk, so the search ends and the entry is treated as new.
    if (words == 0) break;
    if (same_name(table + at - 1, entry)) {
      *number = k;
      *status = check_against(table + at - 1, entry);
      return;
    }
    at += words;
  }
  // The 64-bit sum cannot wrap. A sum equal to CALL_TABLE_WORDS is accepted, so the next free
  // index stays within the table after the append.
  if (int64_t{compiler_state.call_table_next_free} + count > CALL_TABLE_WORDS) {
    compile_error(ERROR_CALL_SPACE);
    *status = STATUS_REFUSED;
    return;
  }
  std::copy_n(entry, count, table + compiler_state.call_table_next_free - 1);
  compiler_state.call_table_next_free += count;
  *number = ++table[0];
  *status = STATUS_ENTERED;
}

void HANDLERS__call(int32_t* status) {
  *status = -1;
  const int32_t n = HANDLERS__operand_count();
  // This check must come before the entry is filled, since the array has room for
  // CALL_ARGUMENT_MAXIMUM pairs.
  if (n > CALL_ARGUMENT_MAXIMUM) {
    compile_error(ERROR_TOO_MANY_ARGUMENTS);
    return;
  }
  std::array<int32_t, ENTRY_WORDS_MAXIMUM> entry{};
  const char* text = compiler_state.token_record.text;
  const char* blank = static_cast<const char*>(std::memchr(text, ' ', CALL_NAME_MAXIMUM));
  const int32_t length = blank != nullptr ? static_cast<int32_t>(blank - text) : CALL_NAME_MAXIMUM;
  entry[0] = length;
  const int32_t words = (length + 1) / 2;
  std::array<char, 4 * NAME_WORDS_MAXIMUM> field{};
  field.fill(' ');
  std::memcpy(field.data(), text, static_cast<size_t>(length));
  for (int32_t w = 0; w < words; ++w) {
    uint32_t word = 0;
    // Bytes go in from the highest down, so the first character lands in the low 8 bits, where
    // name_byte looks for it.
    for (int32_t b = 3; b >= 0; --b)
      word = (word << 8) | static_cast<unsigned char>(field[static_cast<size_t>(4 * w + b)]);
    entry[static_cast<size_t>(1 + w)] = static_cast<int32_t>(word);
  }
  int32_t at = 1 + words;
  entry[static_cast<size_t>(at++)] = n;
  const int32_t first = HANDLERS__first_operand();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t type = compiler_state.operand_stack[first + 2 * (k - 1) - 1];
    const int32_t value = compiler_state.operand_stack[first + 2 * (k - 1)];
    const ARG_kind kind = argument_kind(type);
    if (kind.code == 0) {
      argument_error(ERROR_ILLEGAL_ARGUMENT, k);
      return;
    }
    if (kind.section && value <= 0) {
      argument_error(ERROR_NEGATIVE_SUBRANGE, k);
      return;
    }
    entry[static_cast<size_t>(at++)] = kind.code;
    entry[static_cast<size_t>(at++)] = kind.section ? value : 0;
  }
  int32_t number = 0;
  int32_t entered = 0;
  call_table_enter(entry.data(), at, &number, &entered);
  // The error has been reported and status is still -1; a refused call leaves no code behind
  // because none has been emitted yet.
  if (entered != STATUS_ENTERED) return;
  code_emit(HANDLER_CODE_CALL);
  code_emit(1);
  code_emit(n);
  code_emit_call_ref(number);
  *status = 0;
}

void HANDLERS__return(int32_t* status) {
  *status = -1;
  if (compiler_state.proc_flag == 0) {
    compile_error(ERROR_RETURN_IN_MAIN);
    return;
  }
  code_emit(HANDLER_CODE_RETURN);
  code_emit(0);
  code_emit_data_ref(0);
  *status = 0;
}
