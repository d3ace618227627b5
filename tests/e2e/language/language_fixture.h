// Whole compiles against the language's own definitions file (lang/08.kof of the build),
// with the code listing: what each statement of a small program becomes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "compiler/codelist/codelist.h"
#include "compiler/driver/compile_program.h"
#include "compiler/fixture/compiler_fixture.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"
#include "support/programs.h"

class LanguageTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    wf_stop();
    FM__reset_module();
    setenv("KORA_08_FILE", built_file("lang/08.kof").c_str(), 1);
  }

  void TearDown() override {
    close_compile_files();
    unsetenv("KORA_08_FILE");
    CompilerTest::TearDown();
  }

  // Compiles NAME.ves holding `source` in the test's directory; the listing is lines().
  // code: with the code listing of every statement and the object listing.
  static int32_t compile(const std::string& name, const std::string& source, bool code = false) {
    write_file(name + ".ves", source);
    lines().clear();
    listing_mode = code ? LISTING_MODE_CODE : LISTING_MODE_FULL;
    std::string field = name;
    field.resize(132, ' ');
    int32_t result = 12345;
    vant_compile_program(field.data(), &result, 132);
    return result;
  }

  // "number@line" for each error line of the listing.
  static std::vector<std::string> error_marks() {
    std::vector<std::string> marks;
    const std::regex form("Error no\\. (\\d+)\\b.*? in line no\\. (\\d+)\\b[\\s\\S]*");
    for (const std::string& line : lines()) {
      std::smatch match;
      if (std::regex_match(line, match, form)) marks.push_back(match[1].str() + "@" + match[2].str());
    }
    return marks;
  }

  static std::string listing() {
    std::string text;
    for (const std::string& line : lines()) text += line + "\n";
    return text;
  }
};
