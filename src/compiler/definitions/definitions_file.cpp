// The definitions file on slot 13: opening, positioning and reads that say whether they
// got what they asked for.
#include <array>

#include "compiler/definitions/definitions.h"
#include "compiler/definitions/definitions_internal.h"
#include "core/error/error.h"
#include "services/fm/fm.h"

namespace {

constexpr int32_t DEFINITIONS__WORD_BYTES = 4;

// The slot file manager leaves the status of every transfer on a file in its status word;
// a read that failed or ran out of file leaves a negative one (and zeros).
bool DEFINITIONS__last_transfer_good() {
  int32_t status = 0;
  fm_ftn_ask_status(&status);
  return status >= 0;
}

}  // namespace

int32_t DEFINITIONS__open() {
  const int32_t mode = FM_MODE_READ;
  int32_t result = 0;
  fm_ftn_open(&COMPILER_DEFINITIONS_SLOT, &COMPILER_DEFINITIONS_FILE, " ", &mode, &result, 1);
  return result;
}

bool DEFINITIONS__set_position(int32_t block, int32_t word) {
  const FM_position position{block, word};
  fm_ftn_set_position(&COMPILER_DEFINITIONS_SLOT, &position);
  return DEFINITIONS__last_transfer_good();
}

bool DEFINITIONS__skip_words(int32_t n) {
  fm_ftn_skip_words(&COMPILER_DEFINITIONS_SLOT, &n);
  return DEFINITIONS__last_transfer_good();
}

bool DEFINITIONS__read_bytes(int32_t n, char* bytes) {
  fm_ftn_read_bytes(&COMPILER_DEFINITIONS_SLOT, &n, bytes);
  return DEFINITIONS__last_transfer_good();
}

bool DEFINITIONS__read_words(int32_t n, int32_t* words) {
  std::array<unsigned char, DEFINITIONS_DIRECTORY_WORDS * DEFINITIONS__WORD_BYTES> bytes{};
  if (n < 0 || n > DEFINITIONS_DIRECTORY_WORDS) {
    ERROR_internal(__FILE__, __LINE__, "definitions file: read of %d words", n);
  }
  if (!DEFINITIONS__read_bytes(n * DEFINITIONS__WORD_BYTES, reinterpret_cast<char*>(bytes.data())))
    return false;
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char* at = bytes.data() + i * DEFINITIONS__WORD_BYTES;
    const uint32_t word =
        uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
    words[i] = static_cast<int32_t>(word);
  }
  return true;
}
