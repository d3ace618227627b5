// Definitions files for the tests, word by word in the file's layout, written as
// little-endian bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/definitions/definitions.h"
#include "services/fm/fm.h"

struct DefinitionRecord {
  int32_t type;
  int32_t value;
  int32_t record_class;
  int32_t dim2;
  int32_t dim3;
  std::string name;  // blank-padded to 12 bytes
};

// The header, the records and their end word (unless `end` is false), then, at the
// directory position (after the records unless given; zeros pad the gap), the skipped word
// and the directory.
struct DefinitionsFile {
  std::vector<DefinitionRecord> records;
  bool end = true;
  std::vector<int32_t> directory;
  FM_position directory_at{-1, -1};

  static constexpr int32_t kBlockWords = 512;
  static constexpr int32_t kSkippedWord = 777;

  std::vector<int32_t> words() const {
    std::vector<int32_t> file(DEFINITIONS_HEADER_WORDS, 0);
    for (const DefinitionRecord& record : records) {
      file.insert(file.end(), {record.type, record.value, record.record_class, record.dim2, record.dim3});
      char name[12];
      std::memset(name, ' ', sizeof name);
      std::memcpy(name, record.name.data(), record.name.size() < 12 ? record.name.size() : 12);
      for (int32_t word = 0; word < 3; ++word) file.push_back(little_endian_word(name + 4 * word));
    }
    if (end) file.push_back(DEFINITIONS_RECORD_END);
    FM_position at = directory_at;
    if (at.block < 0)
      at = {static_cast<int32_t>(file.size()) / kBlockWords,
            static_cast<int32_t>(file.size()) % kBlockWords};
    file[0] = at.block;
    file[1] = at.word;
    if (!directory.empty()) {
      file.resize(static_cast<size_t>(at.block) * kBlockWords + static_cast<size_t>(at.word), 0);
      file.push_back(kSkippedWord);
      file.insert(file.end(), directory.begin(), directory.end());
    }
    return file;
  }

  static int32_t little_endian_word(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                uint32_t{b[3]} << 24);
  }
};

inline std::string little_endian_bytes(const std::vector<int32_t>& words) {
  std::string bytes;
  for (const int32_t word : words) {
    const auto value = static_cast<uint32_t>(word);
    for (int32_t shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
  }
  return bytes;
}
