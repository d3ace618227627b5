// Words bound for a slot, gathered in memory and handed over as one transfer: for writers of
// many short records, each of which would otherwise pay a transfer's set-up of its own.
//
// The words belong at the slot's position: while any are gathered nothing else may move the
// slot or write to it. A full run is written out before it takes more.
#pragma once

#include <cstdint>

#include "services/fm/fm.h"

class FM_word_run {
 public:
  static constexpr int32_t CAPACITY = 4096;

  explicit constexpr FM_word_run(int32_t slot) : slot_(slot) {}

  // Appends n words; a count that is not positive appends nothing.
  void append(const int32_t* words, int32_t n) {
    if (n > CAPACITY - used_ || n <= 0) {
      append_long(words, n);
      return;
    }
    int32_t* to = words_ + used_;
    for (int32_t i = 0; i < n; ++i) to[i] = words[i];
    used_ += n;
  }
  void append_word(int32_t word) { append(&word, 1); }

  int32_t size() const { return used_; }
  // Forgets the last n words (n at most size()), to write others in their place.
  void drop(int32_t n) { used_ -= n; }
  // Forgets every word gathered.
  void discard() { used_ = 0; }

  // Where the next word appended will stand in the file.
  FM_position position() const;
  // Writes the gathered words at the slot's position and empties the run.
  void flush();

 private:
  // Words that do not fit, or none: what is gathered goes first, then the words themselves.
  void append_long(const int32_t* words, int32_t n);

  int32_t slot_;
  int32_t used_ = 0;
  int32_t words_[CAPACITY] = {};
};
