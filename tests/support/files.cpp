/*
 * Moves test data between strings, counted records and whole files, using explicit lengths and
 * binary streams so that null bytes and line ends survive.
 */
#include "support/files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

CMSG make_spec(const std::string& text) {
  CMSG spec{};
  // Longer text is cut to L_SPEC here, which keeps the copy below inside the record.
  spec.length = static_cast<int32_t>(std::min(text.size(), static_cast<size_t>(L_SPEC)));
  std::memcpy(spec.text, text.data(), static_cast<size_t>(spec.length));
  return spec;
}

std::string text_of(const CMSG& spec) {
  return std::string(spec.text, static_cast<size_t>(CMSG_bounded_length(spec)));
}

void write_file(const std::string& path, const std::string& bytes) {
  // Opening truncates an existing file, and the stream's destructor flushes it before the function
  // returns.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}
