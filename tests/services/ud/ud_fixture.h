// Shared set-up of the OS file layer's tests: a fresh temporary working directory,
// a clean environment for the layer's variables, and the layer started afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cmsg/cmsg_record.h"
#include "support/files.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"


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
