// Shared set-up of the OS file layer's tests: a fresh temporary working directory,
// a clean environment for the layer's variables, and the layer started afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cmsg/cmsg_record.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

// A counted string holding text (at most L_SPEC characters).
CMSG make_spec(const std::string& text);
std::string text_of(const CMSG& spec);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::string list_names(const std::string& dir);

class UdTest : public ::testing::Test {
 protected:
  // Variables read by the layer; each test sets what it needs before start().
  static void clear_environment();
  void SetUp() override;
  void TearDown() override;
  // udInit with the current environment; the working directory becomes cwd().
  void start();
  const std::string& cwd() const { return cwd_; }

  RaiseCatcher catcher_;
  TempDir dir_{true};

 private:
  std::string cwd_;
};
