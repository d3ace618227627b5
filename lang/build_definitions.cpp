// Builds the language definitions file from its readable source:
//   velt_definitions SOURCE OUTPUT
// Each source line is a symbol record (NAME TYPE CODE CLASS DIM2 DIM3) or blank; "#"
// begins a comment. The file gets a 4-word header, the 8-word records, the end word -1,
// then at the directory position a skipped word and the 200-word grammar directory, all
// as 32-bit little-endian words. A bad line is reported with its line number and the
// program exits with status 1 without writing the file.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHeaderWords = 4;
constexpr int32_t kBlockWords = 512;
constexpr int32_t kDirectoryWords = 200;
constexpr int32_t kRecordEnd = -1;
constexpr size_t kNameBytes = 12;
constexpr size_t kNameLength = 6;  // the compiler compares the first 6 bytes only
constexpr int32_t kNumberFields = 5;

struct SymbolRecord {
  std::string name;
  int32_t fields[kNumberFields];  // type, code, class, dim2, dim3
};

bool is_valid_name(const std::string& name) {
  if (name.empty() || name.size() > kNameLength || !std::isupper(static_cast<unsigned char>(name[0])))
    return false;
  for (const char c : name)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

bool parse_int32(const std::string& text, int32_t* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end;
}

// Parses one line; false with a message for a bad one. A line with no record leaves
// `records` as it was.
bool parse_line(const std::string& line, std::vector<SymbolRecord>* records,
                std::set<std::string>* names, std::string* message) {
  std::istringstream words(line.substr(0, line.find('#')));
  std::vector<std::string> fields;
  for (std::string word; words >> word;) fields.push_back(word);
  if (fields.empty()) return true;
  if (fields.size() != 1 + kNumberFields) {
    *message = "expected NAME TYPE CODE CLASS DIM2 DIM3, found " + std::to_string(fields.size()) +
               " fields";
    return false;
  }
  SymbolRecord record{fields[0], {}};
  if (!is_valid_name(record.name)) {
    *message = "bad name \"" + record.name + "\": 1 to 6 upper-case letters or digits, a letter first";
    return false;
  }
  if (!names->insert(record.name).second) {
    *message = "name \"" + record.name + "\" defined twice";
    return false;
  }
  static const char* const field_names[kNumberFields] = {"TYPE", "CODE", "CLASS", "DIM2", "DIM3"};
  for (int32_t i = 0; i < kNumberFields; ++i) {
    if (!parse_int32(fields[1 + i], &record.fields[i])) {
      *message = std::string(field_names[i]) + " \"" + fields[1 + i] + "\" is not a 32-bit integer";
      return false;
    }
  }
  if (record.fields[0] == kRecordEnd) {
    *message = "TYPE -1 would end the records";
    return false;
  }
  records->push_back(record);
  return true;
}

void append_word(std::string* bytes, int32_t word) {
  const auto value = static_cast<uint32_t>(word);
  for (int32_t shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<char>(value >> shift & 0xFF));
}

// The name's 12 bytes, blank-padded: its 3 words as the compiler reads them.
void append_name(std::string* bytes, const std::string& name) {
  std::string padded = name;
  padded.resize(kNameBytes, ' ');
  bytes->append(padded);
}

std::string definitions_file_bytes(const std::vector<SymbolRecord>& records) {
  const int64_t directory_at = kHeaderWords + 8 * static_cast<int64_t>(records.size()) + 1;
  std::string bytes;
  append_word(&bytes, static_cast<int32_t>(directory_at / kBlockWords));
  append_word(&bytes, static_cast<int32_t>(directory_at % kBlockWords));
  append_word(&bytes, 0);
  append_word(&bytes, 0);
  for (const SymbolRecord& record : records) {
    for (const int32_t field : record.fields) append_word(&bytes, field);
    append_name(&bytes, record.name);
  }
  append_word(&bytes, kRecordEnd);
  append_word(&bytes, 0);  // the word before the directory, which the compiler skips
  for (int32_t i = 0; i < kDirectoryWords; ++i) append_word(&bytes, 0);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velt_definitions SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::vector<SymbolRecord> records;
  std::set<std::string> names;
  int32_t line_number = 0;
  bool good = true;
  for (std::string line; std::getline(source, line);) {
    ++line_number;
    std::string message;
    if (!parse_line(line, &records, &names, &message)) {
      std::cerr << argv[1] << ":" << line_number << ": " << message << "\n";
      good = false;
    }
  }
  if (!good) return 1;
  // Written beside the target and renamed over it, so a failed write keeps the old file.
  const std::string bytes = definitions_file_bytes(records);
  const std::string partial = std::string(argv[2]) + ".partial";
  std::ofstream output(partial, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  output.close();
  if (!output || std::rename(partial.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
