// The fixture of tests on the file layer: a fresh temporary working directory, which is
// also the directory of temporary files, the system log in memory, none of the
// environment's directory or option variables, and the OS layer and the channel table
// started afresh (and reset again after the test).
#pragma once

#include <gtest/gtest.h>

#include "support/raise_catcher.h"
#include "support/temp_dir.h"

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RaiseCatcher catcher_;
  TempDir dir_{true};
};
