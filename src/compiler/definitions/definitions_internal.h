// Reading the definitions file on its slot: the helpers that the loader and the grammar
// directory share. Each reports a failed or short transfer of the slot as false.
#pragma once

#include <cstdint>

// Opens file 8 on slot 13 for reading: the slot file manager's result (negative: failed).
int32_t DEFINITIONS__open();
bool DEFINITIONS__set_position(int32_t block, int32_t word);
bool DEFINITIONS__skip_words(int32_t n);
// At most DEFINITIONS_DIRECTORY_WORDS words, decoded from little-endian bytes.
bool DEFINITIONS__read_words(int32_t n, int32_t* words);
bool DEFINITIONS__read_bytes(int32_t n, char* bytes);
