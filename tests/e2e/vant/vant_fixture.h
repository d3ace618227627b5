// The fixture of the vant end-to-end tests: a fresh directory with work/ (the working
// directory), tmp/, home/ and bin/, a controlled environment, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vant/program_run.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

inline std::string golden(const std::string& name) {
  return read_file(fs::path(__FILE__).parent_path().append("golden").append(name).string());
}

// A listing file as the default device types it: each line after one blank, an empty
// line as one blank.
inline std::string typed(const std::string& listing) {
  std::string text;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) text += " " + (line.empty() ? " " : line) + "\n";
  return text;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// work/ is the working directory, tmp/ the temporary directory, home/ the home, bin/
// comes first on PATH (for a stand-in print command).
class VantTest : public ::testing::Test {
 protected:
  VantTest()
      : work_(dir_.file("work")),
        tmp_(dir_.file("tmp")),
        home_(dir_.file("home")),
        bin_(dir_.file("bin")),
        env_file_(dir_.file("kora_env.dat")) {
    for (const std::string& path : {work_, tmp_, home_, bin_}) fs::create_directory(path);
  }

  // A run whose end the caller judges.
  ProgramRun start(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra_environment, const RunOptions& options) {
    std::vector<std::string> argv{"vant"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment{"PATH=" + bin_ + ":/usr/bin:/bin", "HOME=" + home_,
                                         "KORA_TMP_DIR=" + tmp_, "KORA_ENV_FILE=" + env_file_};
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    return run_program(built_file("apps/vant/vant"), argv, environment, work_, options);
  }

  // A run that ends as every vant run should: exit status 0 in time.
  ProgramRun run(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra_environment = {}) {
    ProgramRun result = start(arguments, extra_environment, {});
    EXPECT_TRUE(result.exited) << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.exit_code, 0) << ::testing::PrintToString(arguments) << "\n" << result.errors;
    return result;
  }

  // A print command that keeps its arguments and the file it was given, and exits with
  // the given code.
  void install_print_command(int exit_code) {
    const std::string script = bin_ + "/lp";
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.file("lp-arguments") +
                           "'\nfor last; do :; done\ncat -- \"$last\" > '" + dir_.file("printed") +
                           "'\nexit " + std::to_string(exit_code) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  TempDir dir_;
  const std::string work_, tmp_, home_, bin_, env_file_;
};
