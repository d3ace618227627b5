// Reading a compiled module: its fields are 32-bit words in little-endian byte order
// (after a 16-bit revision), decoded here from the bytes the numbered file routines
// deliver, never by overlaying them. Every read reports the file layer's status:
// negative when the read failed (a truncated file gives the end-of-file status).
#pragma once

#include <cstdint>

int32_t LINK_decode_word(const unsigned char* bytes);
void LINK_encode_word(int32_t value, unsigned char* bytes);

void LINK_read_revision(int32_t channel, int32_t* revision, int32_t* status);
// n words (n >= 0) into words.
void LINK_read_words(int32_t channel, int32_t n, int32_t* words, int32_t* status);
int32_t LINK_read_word(int32_t channel, int32_t* status);
// Takes, from what is already read ahead, the records [plain_kind, word] that come next,
// at most `maximum`, and gives their words; 0 when none is ready. The first record of
// another kind, or one not yet read ahead, is left for the next read.
int32_t LINK_take_plain_words(int32_t channel, int32_t plain_kind, int32_t maximum, int32_t* words);
// n characters (0 to 132) taking whole words of the file; text needs 136 bytes.
void LINK_read_text(int32_t channel, int32_t n, char* text, int32_t* status);
