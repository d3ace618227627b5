// Little-endian fields of a module file.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "compiler/module/module_internal.h"
#include "services/files/cfi_files.h"

namespace {

// Turns halfwords, words and names into bytes of fixed order and passes them to the numbered file
// routines. Each writer checks the output's status before writing and records a failure
// afterwards, so callers can chain writes and look at the status once at the end.
constexpr int32_t MODULE__WORD_BYTES = 4;
constexpr int32_t MODULE__NAME_CHARACTERS = 6;
constexpr int32_t MODULE__NAME_BYTES = 8;

void MODULE__keep(MODULE_output* output, int32_t status) {
  // Only negative statuses are stored, so a later success cannot clear a failure.
  if (status < 0) output->status = status;
}

// The words as little-endian bytes: on a little-endian host their own bytes.
void MODULE__encode_words(const int32_t* words, int32_t count, unsigned char* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, words, static_cast<size_t>(count) * MODULE__WORD_BYTES);
  } else {
    for (int32_t i = 0; i < count; ++i, bytes += MODULE__WORD_BYTES) {
      // The shifts work on the unsigned value, so a negative word gives its two's complement
      // bytes.
      const auto word = static_cast<uint32_t>(words[i]);
      for (int32_t b = 0; b < MODULE__WORD_BYTES; ++b)
        bytes[b] = static_cast<unsigned char>(word >> (8 * b));
    }
  }
}

}  // namespace

void MODULE__put_halfword(MODULE_output* output, int16_t value) {
  if (output->status < 0) return;
  // For example, -2 becomes 0xFFFE and is written as FE, then FF.
  const auto bits = static_cast<uint16_t>(value);
  const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF),
                                  static_cast<unsigned char>(bits >> 8)};
  const int32_t one = 1;
  int32_t status = 0;
  fm1207_(&output->channel, &one, bytes, &status);
  MODULE__keep(output, status);
}

void MODULE__put_words(MODULE_output* output, const int32_t* words, int32_t count) {
  std::array<unsigned char, MODULE_CODE_CHUNK_WORDS * MODULE__WORD_BYTES> bytes;
  // The buffer holds one chunk, so longer runs take several writes; a count of 0 writes nothing.
  for (int32_t done = 0; done < count && output->status >= 0;) {
    const int32_t chunk = std::min(count - done, MODULE_CODE_CHUNK_WORDS);
    MODULE__encode_words(words + done, chunk, bytes.data());
    int32_t status = 0;
    fm1201_(&output->channel, &chunk, bytes.data(), &status);
    MODULE__keep(output, status);
    done += chunk;
  }
}

void MODULE__put_word(MODULE_output* output, int32_t word) { MODULE__put_words(output, &word, 1); }

void MODULE__put_name(MODULE_output* output, const char* name) {
  if (output->status < 0) return;
  char bytes[MODULE__NAME_BYTES] = {};
  // Copies six characters without looking for a terminator, so the name must have at least six
  // readable bytes.
  std::memcpy(bytes, name, MODULE__NAME_CHARACTERS);
  // Six characters take two words of the file; the bytes after them are zeros.
  const int32_t characters = MODULE__NAME_CHARACTERS;
  int32_t status = 0;
  fm1200_(&output->channel, &characters, bytes, &status);
  MODULE__keep(output, status);
}
