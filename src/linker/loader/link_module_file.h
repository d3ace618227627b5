// Reading a compiled module: its fields are 32-bit words in little-endian byte order
// (after a 16-bit revision), decoded here from the bytes the numbered file routines
// deliver, never by overlaying them. Every read reports the file layer's status:
// negative when the read failed (a truncated file gives the end-of-file status).
#pragma once

#include <cstdint>

inline int32_t LINK_decode_word(const unsigned char* bytes) {
  const uint32_t value =
      uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  return static_cast<int32_t>(value);
}
// Puts n words into the file's byte order where they lie: their bytes are then the file's
// little-endian bytes, ready to be written as they are.
void LINK_to_file_order(int32_t* words, int32_t n);

void LINK_read_revision(int32_t channel, int32_t* revision, int32_t* status);
// n words (n >= 0) into words.
void LINK_read_words(int32_t channel, int32_t n, int32_t* words, int32_t* status);
int32_t LINK_read_word(int32_t channel, int32_t* status);
// The bytes already read ahead on the channel, for a reader that decodes them where they
// lie; none after a failed read. LINK_consume_ready(n) marks the first n of them read.
struct LINK_ready_bytes {
  const unsigned char* bytes;
  int32_t size;
};
LINK_ready_bytes LINK_ready(int32_t channel);
void LINK_consume_ready(int32_t n);
// n characters (0 to 132) taking whole words of the file; text needs 136 bytes.
void LINK_read_text(int32_t channel, int32_t n, char* text, int32_t* status);
