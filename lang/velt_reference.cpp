// velt_reference: keeps the generated parts of the language reference in step with the
// definitions source (a build tool, not installed).
//   velt_reference SOURCE PAGE           rewrites the generated parts of PAGE
//   velt_reference --check SOURCE PAGE   exit status 1 when PAGE is not what it would write
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/definitions_source.h"
#include "assembler/file_replace.h"
#include "assembler/language_reference.h"

namespace {

bool read_text(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  if (args.size() != 2) {
    std::cerr << "usage: velt_reference [--check] SOURCE PAGE\n";
    return 2;
  }
  std::string source_text;
  std::string page;
  if (!read_text(args[0], &source_text) || !read_text(args[1], &page)) {
    std::cerr << "velt_reference: " << args[0] << " or " << args[1] << " cannot be read\n";
    return 1;
  }
  std::istringstream source(source_text);
  lang::Definitions definitions;
  std::vector<lang::Problem> problems;
  if (!lang::parse_definitions(source, &definitions, &problems)) {
    for (const lang::Problem& p : problems)
      std::cerr << args[0] << ":" << p.line << ": " << p.message << "\n";
    return 1;
  }
  std::string filled;
  std::string problem;
  if (!lang::fill_generated_parts(page, lang::reference_parts(definitions), &filled, &problem)) {
    std::cerr << args[1] << ": " << problem << "\n";
    return 1;
  }
  if (check) {
    if (filled == page) return 0;
    std::cerr << args[1]
              << ": its generated parts are stale; rebuild them with the target language_reference\n";
    return 1;
  }
  if (filled == page) return 0;
  if (!lang::replace_file(args[1], filled)) {
    std::cerr << args[1] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
