// The commands of the user's guide and of the manual pages' EXAMPLES, run as written, as a
// newcomer follows them: the guide's blocks in order (install this build tree into
// ~/.local, the tour in ~/velt, the environment file), then every example of the manual
// pages against that installed tree, then the guide's removal, which must leave nothing.
// HOME is a fresh directory; PATH is ~/.local/bin and the system's.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/install/install_lock.h"
#include "e2e/vant/program_run.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = fs::path(__FILE__).parent_path() / "../../..";

// Commands of the guide that no test runs, and why: they build or package the tree the
// tests run from, or need root.
const struct {
  const char* start;
  const char* reason;
} kNotRunHere[] = {
    {"bash scripts/setup.sh", "scripts/test.sh runs it before building the tests"},
    {"cmake --preset default", "the build these tests are part of"},
    {"cmake --build --preset default", "the build these tests are part of"},
    {"bash scripts/package.sh", "CI runs it after the tests"},
    {"sudo dpkg ", "needs root: scripts/package.sh --system runs dpkg -i and -r on the package"},
};

// A fenced block of the guide: ```sh is a command block; ```LANGUAGE FILE is a file to
// save as FILE; other blocks are samples.
struct Block {
  std::string section;
  std::string kind;
  std::string file;
  std::string text;
};

std::vector<Block> blocks_of_guide(const std::string& guide) {
  static const std::regex fence(R"(^(\s*)```(\w*)(?:\s+(\S+))?\s*$)");
  std::vector<Block> blocks;
  std::istringstream lines(guide);
  std::string section, indent;
  Block* open = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (open != nullptr) {
      if (line == indent + "```") {
        open = nullptr;
      } else {
        open->text += (line.rfind(indent, 0) == 0 ? line.substr(indent.size()) : line) + "\n";
      }
    } else if (line.rfind("## ", 0) == 0) {
      section = line.substr(3);
    } else if (std::regex_match(line, match, fence)) {
      indent = match[1];
      blocks.push_back({section, match[2], match[3], ""});
      open = &blocks.back();
    }
  }
  return blocks;
}

// The lines of a command block that a test runs; the others are counted in used.
std::string runnable_lines(const std::string& text, std::vector<bool>* used) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    bool run = true;
    for (size_t i = 0; i < std::size(kNotRunHere); ++i) {
      if (line.rfind(kNotRunHere[i].start, 0) == 0) {
        (*used)[i] = true;
        run = false;
      }
    }
    if (run) kept += line + "\n";
  }
  return kept;
}

// The example blocks (.RS to .RE) of a manual page's EXAMPLES, as the page shows them: one
// line of text per line, an italic "Return" as an empty line (an answer of tolma).
std::vector<std::string> examples_of_page(const std::string& page) {
  std::vector<std::string> examples;
  std::istringstream lines(page);
  bool in_examples = false, in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0) in_examples = line == ".SH EXAMPLES";
    if (!in_examples) continue;
    if (line == ".RS") {
      in_block = true;
      examples.emplace_back();
    } else if (line == ".RE") {
      in_block = false;
    } else if (in_block && line != ".nf" && line != ".fi") {
      if (line == ".I Return") line = "";
      if (line.rfind(".B ", 0) == 0) line = line.substr(3);
      for (const auto& [escape, character] : {std::pair{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}}) {
        for (size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at + 1))
          line.replace(at, std::string(escape).size(), character);
      }
      examples.back() += line + "\n";
    }
  }
  return examples;
}

// What a listing or a message says when something failed.
void expect_no_failure(const ProgramRun& run, const std::string& what) {
  ASSERT_TRUE(run.exited) << what;
  EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.output << run.errors;
  EXPECT_EQ(run.errors, "") << what;
  for (const char* failure : {"***ERROR***", "*ERROR*", " FAILED ", "failed", "Invalid Option"}) {
    EXPECT_EQ(run.output.find(failure), std::string::npos) << what << "\n" << run.output;
  }
}

class DocumentedCommands : public ::testing::Test {
 protected:
  DocumentedCommands() {
    // The guide's commands of the source tree name the build tree as build/.
    fs::create_directory(source_);
    fs::create_directory_symlink(fs::canonical(built_file(".")), source_ + "/build");
    fs::create_directories(home_ + "/velt");
    fs::create_directory(dir_.file("tmp"));
  }

  // A shell script run with bash -e in the directory.
  ProgramRun shell(const std::string& script, const std::string& directory) {
    return run_program("/bin/bash", {"bash", "-e", "-c", script}, environment(), directory);
  }

  // tolma with the answers, then one more that only an answer left over would meet.
  ProgramRun tolma(const std::string& answers) {
    write_file(dir_.file("answers"), answers + "z\n");
    RunOptions options;
    options.input = dir_.file("answers");
    return run_program(home_ + "/.local/bin/tolma", {"tolma"}, environment(), velt_, options);
  }

  std::vector<std::string> environment() const {
    return {"PATH=" + home_ + "/.local/bin:" + fs::path(VELT_CMAKE_COMMAND).parent_path().string() + ":/usr/bin:/bin",
            "HOME=" + home_, "KORA_TMP_DIR=" + dir_.file("tmp")};
  }

  TempDir dir_;
  const std::string source_ = dir_.file("source");
  const std::string home_ = dir_.file("home");
  const std::string velt_ = home_ + "/velt";
};

TEST_F(DocumentedCommands, RunAsWrittenFromInstallToRemoval) {
  const InstallManifestLock lock;  // held from the install to the removal
  const std::vector<Block> blocks = blocks_of_guide(read_file((kSourceDir / "docs/user-guide.md").string()));
  std::vector<bool> used(std::size(kNotRunHere), false);
  std::string recipe;
  size_t commands = 0;
  auto run_guide = [&](bool removal) {
    for (const Block& block : blocks) {
      if ((block.section == "Removing") != removal) continue;
      const bool in_source = block.section == "Installing" || block.section == "Removing";
      const std::string directory = in_source ? source_ : velt_;
      if (!block.file.empty()) {
        write_file(directory + "/" + block.file, block.text);
      } else if (block.kind == "sh") {
        const std::string script = runnable_lines(block.text, &used);
        if (script.find_first_not_of(" \n") == std::string::npos) continue;
        ++commands;
        if (script.find("hello.lis; then") != std::string::npos) recipe = script;
        expect_no_failure(shell(script, directory), block.section + ":\n" + script);
      }
    }
  };

  run_guide(false);
  EXPECT_GE(commands, 7u);  // the parser found the guide's command blocks
  for (const char* made : {".local/bin/vant", "velt/hello.vex", "velt/survey.vex", "velt/kora_env.dat"}) {
    EXPECT_TRUE(fs::exists(home_ + "/" + made)) << made;
  }
  // The recipe tells a failed build too.
  ASSERT_NE(recipe, "");
  EXPECT_NE(shell(recipe, velt_).output.find("hello: built\n"), std::string::npos);
  std::string failing = std::regex_replace(recipe, std::regex("hello"), "mistake");
  EXPECT_NE(shell(failing, velt_).output.find("mistake: build failed\n"), std::string::npos) << failing;

  // The manual pages' examples, with the Debian package's /usr as the guide's ~/.local.
  write_file(velt_ + "/progs.lst", "hello\ntitle\n");
  for (const char* page : {"vant.1", "velt_definitions.1"}) {
    const std::vector<std::string> examples =
        examples_of_page(read_file((kSourceDir / "docs/man" / page).string()));
    EXPECT_FALSE(examples.empty()) << page;
    for (const std::string& example : examples) {
      const std::string script = std::regex_replace(example, std::regex("/usr/share/"), home_ + "/.local/share/");
      const ProgramRun run = shell(script, velt_);
      expect_no_failure(run, std::string(page) + ":\n" + script);
      if (script.find("hello.lis") != std::string::npos) {
        EXPECT_EQ(run.output, "built\n");
      }
    }
  }
  EXPECT_TRUE(fs::exists(velt_ + "/errors.lis"));
  EXPECT_TRUE(fs::exists(velt_ + "/mylang.kof"));
  const std::vector<std::string> answers = examples_of_page(read_file((kSourceDir / "docs/man/tolma.1").string()));
  ASSERT_EQ(answers.size(), 2u);
  fs::remove(velt_ + "/hello.vex");
  const ProgramRun linked = tolma(answers[0]);
  expect_no_failure(linked, "tolma:\n" + answers[0]);
  EXPECT_NE(linked.output.find(" *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"), std::string::npos) << linked.output;
  EXPECT_TRUE(fs::exists(velt_ + "/hello.vex"));
  expect_no_failure(tolma(answers[1]), "tolma:\n" + answers[1]);
  EXPECT_NE(read_file(velt_ + "/velt.out").find("COMPILED WITHOUT ERROR"), std::string::npos);

  run_guide(true);
  EXPECT_FALSE(fs::exists(home_ + "/.local")) << "the removal left files or directories";
  for (size_t i = 0; i < used.size(); ++i) {
    EXPECT_TRUE(used[i]) << kNotRunHere[i].start << " is no longer in the guide";
  }
}

}  // namespace
