// Writing out a gathered run of words.
#include "services/fm/fm_word_run.h"

#include "services/fm/fm_internal.h"

FM_position FM_word_run::position() const {
  FM_position here{};
  fm_ftn_ask_position(&slot_, &here);
  // Splitting the sum again carries gathered words that pass a block's end into the next block.
  return FM__pair_of(int64_t{here.block} * FM__block_words() + here.word + used_);
}

void FM_word_run::flush() {
  if (used_ == 0) return;
  fm_ftn_write_words(&slot_, &used_, words_);
  used_ = 0;
}

void FM_word_run::append_long(const int32_t* words, int32_t n) {
  if (n <= 0) return;
  flush();
  if (n > CAPACITY) {
    fm_ftn_write_words(&slot_, &n, words);
    return;
  }
  // The flush left used_ at 0 and n fits, so append copies without calling back here.
  append(words, n);
}
