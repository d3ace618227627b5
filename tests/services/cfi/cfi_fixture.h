// Shared set-up of the file layer's tests: a fresh temporary working directory, the
// system log in memory, and the OS layer and the channel table started afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi_channel.h"
#include "support/file_layer_test.h"
#include "support/files.h"

// Equal byte strings; on a difference, the sizes and the first differing offset.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);

class CfiTest : public FileLayerTest {
 protected:
  // fmOpen of a binary stream; the channel or the status.
  int32_t open_binary(const std::string& name, int32_t access);
  fmFcb* block(int32_t channel) { return fcbTbl[channel]; }
  // New files "a.new" on an ordinary channel and "b.new", holding "ok", on a
  // protected one; their channels in ordinary_ and protected_.
  void open_ordinary_and_protected();

  int32_t ordinary_ = -1;
  int32_t protected_ = -1;
};
