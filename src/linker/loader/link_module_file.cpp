// Little-endian words of a compiled module through the numbered file routines.
#include "linker/loader/link_module_file.h"

#include <algorithm>

#include "linker/loader/link_state.h"
#include "services/files/cfi_files.h"

namespace {

constexpr int32_t LINK__CHUNK_WORDS = 256;

}  // namespace

int32_t LINK_decode_word(const unsigned char* bytes) {
  const uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                         uint32_t{bytes[3]} << 24;
  return static_cast<int32_t>(value);
}

void LINK_encode_word(int32_t value, unsigned char* bytes) {
  const auto bits = static_cast<uint32_t>(value);
  for (int32_t i = 0; i < LINK_WORD_BYTES; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

void LINK_read_revision(int32_t channel, int32_t* revision, int32_t* status) {
  unsigned char bytes[2] = {};
  const int32_t one = 1;
  fm1107_(&channel, &one, bytes, status);
  if (*status > 0) *status = 0;
  *revision = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

void LINK_read_words(int32_t channel, int32_t n, int32_t* words, int32_t* status) {
  *status = 0;
  unsigned char bytes[LINK__CHUNK_WORDS * LINK_WORD_BYTES];
  for (int32_t done = 0; done < n;) {
    const int32_t chunk = std::min(n - done, LINK__CHUNK_WORDS);
    fm1101_(&channel, &chunk, bytes, status);
    if (*status < 0) return;
    for (int32_t i = 0; i < chunk; ++i) words[done + i] = LINK_decode_word(bytes + LINK_WORD_BYTES * i);
    done += chunk;
  }
  *status = 0;
}

int32_t LINK_read_word(int32_t channel, int32_t* status) {
  int32_t word = 0;
  LINK_read_words(channel, 1, &word, status);
  return word;
}

void LINK_read_text(int32_t channel, int32_t n, char* text, int32_t* status) {
  *status = 0;
  if (n > 0) fm1100_(&channel, &n, text, status);
  if (*status > 0) *status = 0;
}
