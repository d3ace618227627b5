// Every VELT example of the language reference compiles as the page says: a block
// opened with "```velt" compiles with no error, one opened with "```velt errors N ..."
// gives exactly those errors in that order (N@L: error N in line L). A block named
// "NAME.ves" is compiled under that name, and the named main programs are then linked with
// the named sub-programs. "pending" marks an example the test leaves alone.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vant/vant_fixture.h"

namespace {

struct Example {
  int line = 0;  // of the page, where the block opens
  std::string file;
  bool pending = false;
  std::vector<std::string> errors;  // "N" or "N@L"
  std::string source;
};

// The VELT blocks of the page; every fence must say what its block holds, so that no VELT
// example escapes the test by a missing "velt".
std::vector<Example> velt_examples(const std::string& page, std::vector<std::string>* faults) {
  std::vector<Example> examples;
  std::istringstream lines(page);
  Example* open = nullptr;
  bool in_block = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.rfind("```", 0) != 0) {
      if (open != nullptr) open->source += line + "\n";
      continue;
    }
    if (in_block) {
      in_block = false;
      open = nullptr;
      continue;
    }
    in_block = true;
    std::istringstream words(line.substr(3));
    std::string kind;
    words >> kind;
    if (kind.empty()) faults->push_back("line " + std::to_string(number) + ": a fence without a kind");
    if (kind != "velt") continue;
    open = &examples.emplace_back();
    open->line = number;
    bool errors = false;
    for (std::string word; words >> word;) {
      if (word == "pending") open->pending = true;
      else if (word == "errors") errors = true;
      else if (errors) open->errors.push_back(word);
      else open->file = word;
    }
    if (open->file.empty()) open->file = "example" + std::to_string(examples.size()) + ".ves";
  }
  if (in_block) faults->push_back("the page ends inside a block");
  return examples;
}

class ReferenceExamples : public VantTest {
 protected:
  std::vector<std::string> environment() const {
    return {"KORA_08_FILE=" + built_file("lang/08.kof")};
  }

  // "N" for each error of the compile, or "N@L" where the example gives the line.
  std::vector<std::string> compile_errors(const Example& example) {
    write_file(work_ + "/" + example.file, example.source);
    const std::string name = example.file.substr(0, example.file.size() - 4);
    const ProgramRun result = run({"-c", "-e", name}, environment());
    const bool with_lines = std::any_of(example.errors.begin(), example.errors.end(),
                                        [](const std::string& e) { return contains(e, "@"); });
    std::vector<std::string> errors;
    const std::regex form(" Error no\\. (\\d+)\\b.*? in line no\\. (\\d+)\\b.*");
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_match(line, match, form))
        errors.push_back(match[1].str() + (with_lines ? "@" + match[2].str() : ""));
    }
    return errors;
  }
};

TEST_F(ReferenceExamples, EveryExampleOfTheLanguageReferenceCompilesAsThePageSays) {
  const std::string page =
      read_file((fs::path(__FILE__).parent_path() / "../../../docs/language.md").string());
  std::vector<std::string> faults;
  const std::vector<Example> examples = velt_examples(page, &faults);
  EXPECT_EQ(faults, std::vector<std::string>{});
  int compiled = 0;
  std::vector<std::string> mains;
  for (const Example& example : examples) {
    if (example.pending) continue;
    ++compiled;
    EXPECT_EQ(compile_errors(example), example.errors)
        << "the example at line " << example.line << " of docs/language.md:\n" << example.source;
    const bool named = example.file.rfind("example", 0) != 0;
    const bool sub_program = std::regex_search(example.source, std::regex("(^|\n)PROC/"));
    if (named && !sub_program) mains.push_back(example.file.substr(0, example.file.size() - 4));
  }
  EXPECT_GE(compiled, 20);
  EXPECT_FALSE(mains.empty());
  for (const std::string& main : mains) {
    const ProgramRun linked = run({"-l", main}, environment());
    EXPECT_TRUE(contains(linked.output, " LINKING COMPLETE\n")) << main << "\n" << linked.output;
    EXPECT_TRUE(fs::exists(work_ + "/" + main + ".vex")) << main;
  }
}

}  // namespace
