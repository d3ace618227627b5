// A fresh storage manager and hash-table module for every test, with raises caught.
#pragma once

#include <gtest/gtest.h>

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"
#include "core/mem/sm.h"
#include "support/raise_catcher.h"

class RtHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM__reset_module();
    RT_HASH__reset_module();
    SM_init_module();
    RT_HASH_init_module();
  }
  void TearDown() override {
    RT_HASH__reset_module();
    SM__reset_module();
  }

  RaiseCatcher catcher;
};
