// Record-table tests: a fresh storage manager and no tables for every test, and
// small helpers to make tables and counted strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/vfm/vfm_internal.h"

inline CMSG counted(const std::string& text) {
  CMSG message{};
  message.length = static_cast<int32_t>(text.size());
  std::memcpy(message.text, text.data(), text.size());
  return message;
}

inline std::string text_of(const CMSG& message) {
  return std::string(message.text, static_cast<size_t>(CMSG_bounded_length(message)));
}

// Creates a table under key words (id, 0, 0); result is the table or a status.
inline int32_t create_table(const std::string& format, int32_t id = 1, int32_t mode = VFM_MODE_ORDINARY) {
  const int32_t key[3] = {id, 0, 0};
  const CMSG text = counted(format);
  int32_t result = 0;
  vfmCreate(key, &mode, &text, &result);
  return result;
}

class VfmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM__reset_module();
    VFM__reset_module();
    SM_init_module();
  }
  void TearDown() override {
    vfmDeleteAll();
    VFM__reset_module();
    SM__reset_module();
  }
};
