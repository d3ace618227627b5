// Pass 3's reading of the intermediate file: front to back, in place in the work file's
// pages where it can, and a look-ahead that is given back by moving an index, not the file.
// Nothing reads a page again once the reading has moved past it, so its memory is given
// back then, for the object file that pass 3 writes meanwhile.
#include <algorithm>
#include <cstring>

#include "compiler/icode/icode_internal.h"
#include "compiler/messages/vanter.h"
#include "services/fm/fm.h"
#include "services/state/state.h"

namespace {

constexpr int32_t IC__INPUT_WORDS = 4096;

// The words read from the file and not yet taken are data[next, filled); the word data[0]
// is word `base` of the file, and the input ends before word `end`. The file stands at word
// base + filled. data points into the work file's page itself, or, where the words to be
// looked at run on from one page to the next, at the buffer holding a copy of them.
struct IC__input {
  int64_t base = 0;
  int64_t end = 0;
  const int32_t* data = nullptr;
  int32_t next = 0;
  int32_t filled = 0;
  bool past_end_told = false;
  int32_t buffer[IC__INPUT_WORDS]{};
};

// All zeros, so it needs no start-up code and its pages are not touched until pass 3 reads.
constinit IC__input input;

int64_t IC__block_words() { return sys_parameter(SYS_PARAMETER_BLOCK_WORDS); }

int64_t IC__offset_of(const FM_position& position) {
  return position.block * IC__block_words() + position.word;
}

int64_t IC__words_left() { return input.filled - input.next + (input.end - input.base - input.filled); }

// Moves on to the rest of the current page, read in place, when no word is left untaken
// and the page holds n words or more of the input; false otherwise.
bool IC__view_page(int32_t n, int64_t unread) {
  int32_t count = 0;
  const int32_t* words = fm_ftn_view_words(&IC__SLOT, &count);
  count = static_cast<int32_t>(std::min<int64_t>(count, unread));
  if (words == nullptr || count < n) return false;
  fm_ftn_skip_words(&IC__SLOT, &count);
  input.base += input.filled;
  input.data = words;
  input.next = 0;
  input.filled = count;
  fm_ftn_release_behind(&IC__SLOT);
  return true;
}

// Makes n words (at most IC__INPUT_WORDS) ready at next, as far as the input has them.
void IC__have(int32_t n) {
  const int32_t kept = input.filled - input.next;
  const int64_t unread = input.end - input.base - input.filled;
  if (kept >= n || unread <= 0) return;
  if (kept == 0 && IC__view_page(n, unread)) return;
  // The words left untaken and those after them, copied together. Where the pages can be
  // read in place, only what n needs is copied, and the words after it are read in place.
  if (kept > 0) std::memmove(input.buffer, input.data + input.next, sizeof(int32_t) * kept);
  input.base += input.next;
  input.data = input.buffer;
  input.next = 0;
  input.filled = kept;
  int32_t page_words = 0;
  const bool in_place = fm_ftn_view_words(&IC__SLOT, &page_words) != nullptr;
  const int32_t room = in_place ? n - kept : IC__INPUT_WORDS - kept;
  const auto count = static_cast<int32_t>(std::min<int64_t>(unread, room));
  fm_ftn_read_words(&IC__SLOT, &count, input.buffer + input.filled);
  input.filled += count;
  fm_ftn_release_behind(&IC__SLOT);
}

int32_t IC__buffered() { return input.filled - input.next; }

// A copy of a known count (an instruction) becomes a few moves, not a library call.
void IC__copy_words(const int32_t* from, int32_t n, int32_t* to) {
  std::memcpy(to, from, static_cast<size_t>(n) * sizeof(int32_t));
}

// False, after telling it once, when the input has fewer than n words left.
bool IC__take(int32_t n, int32_t* words) {
  if (IC__buffered() < n) IC__have(n);
  if (IC__buffered() < n) {
    if (!input.past_end_told) compile_error(IC_ERROR_PAST_THE_END);
    input.past_end_told = true;
    return false;
  }
  IC__copy_words(input.data + input.next, n, words);
  input.next += n;
  return true;
}

}  // namespace

void ic_input_start() {
  FM_position start{};
  fm_ftn_ask_position(&IC__SLOT, &start);
  const COMPILER_position end = compiler_state.intermediate_end;
  input.base = IC__offset_of(start);
  input.end = IC__offset_of({end.block, end.word});
  input.data = input.buffer;
  input.next = input.filled = 0;
  input.past_end_told = false;
}

int32_t ic_input_word() {
  int32_t word = IC_RECORD_END;
  IC__take(1, &word);
  return word;
}

bool ic_input_peek(int32_t n, int32_t* words) {
  if (n < 0 || n > IC_INSTRUCTION_WORDS) return false;
  if (IC__buffered() < n) IC__have(n);
  if (IC__buffered() < n) return false;
  IC__copy_words(input.data + input.next, n, words);
  return true;
}

int32_t ic_input_peek_word() {
  int32_t word = IC_RECORD_END;
  ic_input_peek(1, &word);
  return word;
}

double ic_input_double() {
  int32_t words[2] = {};
  IC__take(2, words);
  double value = 0.0;
  std::memcpy(&value, words, sizeof value);
  return value;
}

void ic_input_instruction(int32_t* words) {
  if (IC__buffered() >= IC_INSTRUCTION_WORDS) {
    IC__copy_words(input.data + input.next, IC_INSTRUCTION_WORDS, words);
    input.next += IC_INSTRUCTION_WORDS;
    return;
  }
  if (!IC__take(IC_INSTRUCTION_WORDS, words))
    std::copy_n(ic_end_of_statement.word, IC_INSTRUCTION_WORDS, words);
}

void ic_input_chars(int32_t n, char* text) {
  const int32_t words = (n + 3) / 4;
  int32_t packed[(IC_CALL_NAME_MAXIMUM + 3) / 4] = {};
  if (n > 0 && words <= static_cast<int32_t>(std::size(packed)) && IC__take(words, packed))
    std::memcpy(text, packed, static_cast<size_t>(n));
}

bool ic_input_next_opcode(int32_t* opcode) {
  if (IC__buffered() < IC_INSTRUCTION_WORDS) {
    if (IC_INSTRUCTION_WORDS > IC__words_left()) return false;
    IC__have(IC_INSTRUCTION_WORDS);
  }
  *opcode = input.data[input.next];
  return true;
}

bool ic_input_match(int32_t n, const int32_t* opcodes, int32_t (*instructions)[IC_INSTRUCTION_WORDS]) {
  // The commonest look-ahead: one instruction, in the buffer.
  if (n == 1 && IC__buffered() >= IC_INSTRUCTION_WORDS) {
    const int32_t* at = input.data + input.next;
    if (at[0] != opcodes[0]) return false;
    IC__copy_words(at, IC_INSTRUCTION_WORDS, instructions[0]);
    input.next += IC_INSTRUCTION_WORDS;
    return true;
  }
  const int64_t words = int64_t{n} * IC_INSTRUCTION_WORDS;
  if (n <= 0 || words > IC__INPUT_WORDS) return false;
  // Words in the buffer lie before the end; only a look-ahead beyond them needs the check.
  if (IC__buffered() < words) {
    if (words > IC__words_left()) return false;
    IC__have(static_cast<int32_t>(words));
  }
  const int32_t* at = input.data + input.next;
  for (int32_t i = 0; i < n; ++i) {
    if (at[i * IC_INSTRUCTION_WORDS] != opcodes[i]) return false;
  }
  IC__copy_words(at, static_cast<int32_t>(words), &instructions[0][0]);
  input.next += static_cast<int32_t>(words);
  return true;
}

COMPILER_position ic_input_position() {
  const int64_t offset = input.base + input.next;
  return {static_cast<int32_t>(offset / IC__block_words()),
          static_cast<int32_t>(offset % IC__block_words())};
}
