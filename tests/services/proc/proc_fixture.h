// Shared set-up of the child-process tests: a fresh temporary working directory with a
// helper program, a clean environment, and the module's state started afresh.
//
// The helper is a shell script written by the fixture. It writes its argument words,
// one "arg=[...]" line each, the value of PROC_TEST_MARK and "leaked" when descriptor
// 77 is open in it, and with PROC_TEST_WHERE set its session id and what its standard
// input is, to the file named by PROC_TEST_OUT; then it sleeps for
// PROC_TEST_SLEEP seconds (in its own process), or kills itself with PROC_TEST_SIGNAL,
// or exits with PROC_TEST_EXIT.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "support/files.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

CMSG text_record(const std::string& text);

class ProcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void add_argument(const std::string& text);
  static void add_switch(const std::string& key, const std::string& value);
  // fm2300_ with the program; the status.
  static int32_t start(int32_t mode, const std::string& program, int32_t* process_id,
                       int32_t* exit_value);
  // The path fmSpawnCommand gives, or "status N".
  static std::string command_path(int32_t mode, const std::string& program);

  std::string helper() const { return dir_.file("helper"); }
  std::string output_file() const { return dir_.file("out.txt"); }
  // The helper's report, waiting up to a few seconds for it to appear.
  std::string helper_report() const;

  RaiseCatcher catcher_;
  TempDir dir_{true};
};
