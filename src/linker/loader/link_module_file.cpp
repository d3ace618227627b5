// Little-endian words of a compiled module through the numbered file routines.
#include "linker/loader/link_module_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "linker/loader/link_state.h"
#include "services/files/cfi_files.h"
#include "services/ud/ud_status.h"

namespace {

// Large enough for the file layer to read most of each chunk straight into it.
constexpr int32_t LINK__AHEAD_BYTES = 65536;

// A module is read a word or two at a time, and a call of the file layer per word costs
// more than loading the word: its bytes are read ahead in chunks. The read-ahead belongs
// to one channel; reading the revision, the first field of a module, starts it afresh.
// A read that finds the file ending fails, and so does every later one, as the file
// layer's reads do after the end of a file.
struct LINK__read_ahead {
  int32_t channel = -1;
  int32_t next = 0;
  int32_t filled = 0;
  bool file_ended = false;
  int32_t failure = 0;  // the status of the first failed read, then of every read
};

// Constant-initialized: no start-up code writes them, and the bytes (zeros) are not
// touched until a module is read.
constinit LINK__read_ahead LINK__ahead;
unsigned char LINK__ahead_bytes[LINK__AHEAD_BYTES];

void LINK__start_reading(int32_t channel) {
  LINK__ahead.channel = channel;
  LINK__ahead.next = LINK__ahead.filled = 0;
  LINK__ahead.file_ended = false;
  LINK__ahead.failure = 0;
}

// Reads ahead until n bytes (at most LINK__AHEAD_BYTES) are ready, or the file ends
// before (the failure status is then kept for every later read).
void LINK__read_ahead_bytes(int32_t channel, int32_t n) {
  LINK__read_ahead& a = LINK__ahead;
  std::memmove(LINK__ahead_bytes, LINK__ahead_bytes + a.next, static_cast<size_t>(a.filled - a.next));
  a.filled -= a.next;
  a.next = 0;
  while (a.filled < n && !a.file_ended) {
    // The chunk, or the bytes left before the end of the file.
    const int32_t room = LINK__AHEAD_BYTES - a.filled;
    int32_t read = 0;
    fm1109_(&channel, &room, LINK__ahead_bytes + a.filled, &read);
    if (read < 0 && read != CFI_END_OF_FILE) a.failure = read;
    if (read < room) a.file_ended = true;
    if (read > 0) a.filled += read;
  }
  if (a.failure == 0 && a.filled < n) a.failure = CFI_END_OF_FILE;
}

// n bytes (at most LINK__AHEAD_BYTES) from the channel, or null with the failure status.
const unsigned char* LINK__take_bytes(int32_t channel, int32_t n, int32_t* status) {
  LINK__read_ahead& a = LINK__ahead;
  if (a.channel != channel) LINK__start_reading(channel);
  if (a.failure == 0 && a.filled - a.next < n) LINK__read_ahead_bytes(channel, n);
  if (a.failure != 0) {
    *status = a.failure;
    return nullptr;
  }
  const unsigned char* bytes = LINK__ahead_bytes + a.next;
  a.next += n;
  *status = 0;
  return bytes;
}

}  // namespace

void LINK_to_file_order(int32_t* words, int32_t n) {
  // A little-endian host holds the words in file order already.
  if constexpr (std::endian::native != std::endian::little) {
    for (int32_t k = 0; k < n; ++k) {
      const auto bits = static_cast<uint32_t>(words[k]);
      auto* bytes = reinterpret_cast<unsigned char*>(words + k);
      for (int32_t i = 0; i < LINK_WORD_BYTES; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
  }
}

void LINK_read_revision(int32_t channel, int32_t* revision, int32_t* status) {
  LINK__start_reading(channel);
  const unsigned char* bytes = LINK__take_bytes(channel, 2, status);
  *revision =
      bytes == nullptr ? 0 : static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

void LINK_read_words(int32_t channel, int32_t n, int32_t* words, int32_t* status) {
  *status = 0;
  constexpr int32_t chunk_words = LINK__AHEAD_BYTES / LINK_WORD_BYTES;
  for (int32_t done = 0; done < n;) {
    const int32_t chunk = std::min(n - done, chunk_words);
    const unsigned char* bytes = LINK__take_bytes(channel, chunk * LINK_WORD_BYTES, status);
    if (bytes == nullptr) return;
    for (int32_t i = 0; i < chunk; ++i) words[done + i] = LINK_decode_word(bytes + LINK_WORD_BYTES * i);
    done += chunk;
  }
}

int32_t LINK_read_word(int32_t channel, int32_t* status) {
  const unsigned char* bytes = LINK__take_bytes(channel, LINK_WORD_BYTES, status);
  return bytes == nullptr ? 0 : LINK_decode_word(bytes);
}

LINK_ready_bytes LINK_ready(int32_t channel) {
  const LINK__read_ahead& a = LINK__ahead;
  if (a.channel != channel || a.failure != 0) return {LINK__ahead_bytes, 0};
  return {LINK__ahead_bytes + a.next, a.filled - a.next};
}

void LINK_consume_ready(int32_t n) { LINK__ahead.next += n; }

void LINK_read_text(int32_t channel, int32_t n, char* text, int32_t* status) {
  *status = 0;
  if (n <= 0) return;
  const int32_t bytes_in_words = (n + LINK_WORD_BYTES - 1) / LINK_WORD_BYTES * LINK_WORD_BYTES;
  const unsigned char* bytes = LINK__take_bytes(channel, bytes_in_words, status);
  if (bytes != nullptr) std::memcpy(text, bytes, static_cast<size_t>(bytes_in_words));
}
