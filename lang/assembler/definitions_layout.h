// The definitions file's layout, both ways. Words are 32-bit, stored little-endian:
//
//   0        header: the (block, word) position of the directory, then two free words
//   4        the 8-word symbol records (type, code, class, dim2, dim3, 12-byte name)
//            and the word -1 that ends them
//   then     one skipped word and the 200-word directory: the positions of sub-grammars
//            1 to 100
//   then     the grammar blocks, each a jump-table count and its words, then an item count
//            and the items; an entry with a grammar has its block's position in dim2, dim3
//
// Positions are (block, word) pairs of 512-word blocks. Identical grammar blocks are
// stored once, in the order of their first use, so the file is the same for the same
// source byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions_model.h"

namespace lang {

inline constexpr int32_t BLOCK_WORDS = 512;
inline constexpr int32_t HEADER_WORDS = 4;
inline constexpr int32_t RECORD_WORDS = 8;
inline constexpr int32_t DIRECTORY_WORDS = 2 * SUB_GRAMMAR_COUNT;
inline constexpr int32_t RECORDS_END = -1;
// No definitions file is larger (the language's own has a few thousand words); positions
// and lengths beyond it are refused, so no source or file makes the tools allocate more.
inline constexpr int64_t FILE_WORDS_MAXIMUM = int64_t{1} << 22;

// A grammar as the file holds it: its jump table (item positions, 1-based) and its items.
struct Block {
  std::vector<int32_t> jumps;
  std::vector<int32_t> words;
  bool operator==(const Block&) const = default;
};

// The grammar's labels become jump-table slots (the source's table order, else the order
// of first use) and its items words. false when a label is missing or defined twice.
bool resolve_grammar(const Grammar& grammar, Block* block, std::vector<Problem>* problems);

// The whole file. The entries with a grammar get their blocks' positions. `used`, when
// given, tells which words a header, record, directory, grammar or data line holds.
bool assemble(Definitions* definitions, std::vector<int32_t>* words, std::vector<Problem>* problems,
              std::vector<bool>* used = nullptr);

std::string little_endian(const std::vector<int32_t>& words);
// false when the byte count is not a whole number of words.
bool words_of_bytes(const std::string& bytes, std::vector<int32_t>* words);

// A file read back: its records, with the grammars of the entries and the directory
// decoded into source form. false with the reason when the file is not laid out as above.
bool disassemble(const std::vector<int32_t>& words, Definitions* definitions, std::string* problem);

}  // namespace lang
