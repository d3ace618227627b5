// velt_reference: keeps the generated parts of the language reference and of the
// definitions page in step with the definitions source (a build tool, not installed).
//   velt_reference SOURCE PAGE...           rewrites the generated parts of each PAGE
//   velt_reference --check SOURCE PAGE...   exit status 1 when a PAGE is not what it would write
#include <fstream>
#include <iostream>
#include <map>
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

// Fills one page; with `check`, only compares. 0 when the page is (now) current.
int fill_page(const std::string& path, const std::map<std::string, std::string>& parts, bool check) {
  std::string page;
  if (!read_text(path, &page)) {
    std::cerr << "velt_reference: " << path << " cannot be read\n";
    return 1;
  }
  std::string filled;
  std::string problem;
  if (!lang::fill_generated_parts(page, parts, &filled, &problem)) {
    std::cerr << path << ": " << problem << "\n";
    return 1;
  }
  if (filled == page) return 0;
  if (check) {
    std::cerr << path << ": its generated parts are stale; rebuild them with the target language_reference\n";
    return 1;
  }
  if (!lang::replace_file(path, filled)) {
    std::cerr << path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  if (args.size() < 2) {
    std::cerr << "usage: velt_reference [--check] SOURCE PAGE...\n";
    return 2;
  }
  std::string source_text;
  if (!read_text(args[0], &source_text)) {
    std::cerr << "velt_reference: " << args[0] << " cannot be read\n";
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
  const std::map<std::string, std::string> parts = lang::reference_parts(definitions);
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) status |= fill_page(args[i], parts, check);
  return status;
}
