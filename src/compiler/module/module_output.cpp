// Little-endian fields of a module file.
#include <algorithm>
#include <array>
#include <cstring>

#include "compiler/module/module_internal.h"
#include "services/files/cfi_files.h"

namespace {

constexpr int32_t MODULE__WORD_BYTES = 4;
constexpr int32_t MODULE__NAME_CHARACTERS = 6;
constexpr int32_t MODULE__NAME_BYTES = 8;

void MODULE__keep(MODULE_output* output, int32_t status) {
  if (status < 0) output->status = status;
}

}  // namespace

void MODULE__put_halfword(MODULE_output* output, int16_t value) {
  if (output->status < 0) return;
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
  for (int32_t done = 0; done < count && output->status >= 0;) {
    const int32_t chunk = std::min(count - done, MODULE_CODE_CHUNK_WORDS);
    for (int32_t i = 0; i < chunk; ++i) {
      const auto word = static_cast<uint32_t>(words[done + i]);
      for (int32_t b = 0; b < MODULE__WORD_BYTES; ++b) {
        bytes[static_cast<size_t>(i * MODULE__WORD_BYTES + b)] =
            static_cast<unsigned char>(word >> (8 * b) & 0xFF);
      }
    }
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
  std::memcpy(bytes, name, MODULE__NAME_CHARACTERS);
  // Six characters take two words of the file; the bytes after them are zeros.
  const int32_t characters = MODULE__NAME_CHARACTERS;
  int32_t status = 0;
  fm1200_(&output->channel, &characters, bytes, &status);
  MODULE__keep(output, status);
}
