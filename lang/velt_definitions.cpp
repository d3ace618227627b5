// velt_definitions: the language definitions file from its source, and back.
//   velt_definitions SOURCE OUTPUT   checks SOURCE and assembles it into OUTPUT (08.kof)
//   velt_definitions --list FILE     prints a definitions file as source text
// A bad source line is told as "SOURCE:LINE: message"; then the exit status is 1 and
// nothing is written. The output is written beside its place and renamed over it, so a
// failed run leaves the old file as it was.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/definitions_check.h"
#include "assembler/definitions_layout.h"
#include "assembler/definitions_listing.h"
#include "assembler/definitions_source.h"
#include "assembler/file_replace.h"

namespace {

// The file's bytes, when it can be read and is no larger than a definitions file can be.
bool read_bytes(const std::string& path, std::string* bytes, bool* too_large) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  *too_large = size > 4 * lang::FILE_WORDS_MAXIMUM;
  if (size < 0 || *too_large) return false;
  in.seekg(0);
  bytes->resize(static_cast<size_t>(size));
  in.read(bytes->data(), size);
  return static_cast<bool>(in);
}

// "PATH:LINE: message", or "PATH: message" for a problem of the whole source.
std::string told(const std::string& path, const lang::Problem& problem) {
  return path + (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": " + problem.message;
}

// The source assembled into words; false with the problems when it is refused.
bool assemble_source(std::istream& source, std::vector<int32_t>* words,
                     std::vector<lang::Problem>* problems) {
  lang::Definitions definitions;
  return lang::read_checked_source(source, &definitions, problems) &&
         lang::assemble(&definitions, words, problems);
}

int assemble_file(const std::string& source_path, const std::string& output_path) {
  std::ifstream source(source_path);
  if (!source) {
    std::cerr << source_path << ": cannot be read\n";
    return 1;
  }
  std::vector<lang::Problem> problems;
  std::vector<int32_t> words;
  assemble_source(source, &words, &problems);
  for (const lang::Problem& problem : problems) std::cerr << told(source_path, problem) << "\n";
  if (!problems.empty()) return 1;
  if (!lang::replace_file(output_path, lang::little_endian(words))) {
    std::cerr << output_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int list_file(const std::string& path) {
  std::string bytes;
  std::vector<int32_t> words;
  bool too_large = false;
  if (!read_bytes(path, &bytes, &too_large)) {
    std::cerr << path << (too_large ? ": larger than any definitions file\n" : ": cannot be read\n");
    return 1;
  }
  lang::Definitions definitions;
  std::string problem = "not a whole number of 32-bit words";
  if (!lang::words_of_bytes(bytes, &words) || !lang::disassemble(words, &definitions, &problem)) {
    std::cerr << path << ": not a definitions file: " << problem << "\n";
    return 1;
  }
  bool exact = false;
  const std::string listing = lang::list_file(words, definitions, &exact);
  std::cout << listing;
  // Said when the text would not assemble at all (the first check it fails, with its line
  // of the listing), or not into this very file (a name with bytes after its sixth).
  std::istringstream text(listing);
  std::vector<int32_t> again;
  std::vector<lang::Problem> problems;
  if (!assemble_source(text, &again, &problems)) {
    const lang::Problem& first = problems.front();
    std::cerr << path << ": this listing will not assemble: "
              << (first.line > 0 ? "line " + std::to_string(first.line) + ": " : "") << first.message
              << "\n";
  } else if (!exact)
    std::cerr << path << ": note: this listing does not assemble into the same bytes\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--list") return list_file(args[1]);
  if (args.size() == 2 && args[0].rfind("--", 0) != 0) return assemble_file(args[0], args[1]);
  std::cerr << "usage: velt_definitions SOURCE OUTPUT\n       velt_definitions --list FILE\n";
  return 2;
}
