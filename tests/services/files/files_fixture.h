// Shared set-up of the numbered-file tests: a fresh temporary working directory, the
// system log in memory, and the OS layer, the channels, the conversion records and
// the child processes started afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi_channel.h"
#include "services/files/cfi_files.h"
#include "support/file_layer_test.h"
#include "support/files.h"

// The bytes 0, 1, 2, ... count - 1 (modulo 256).
std::string counting_bytes(int count);

class FilesTest : public FileLayerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The channel, or the failure; type 0 unless given.
  int32_t open_binary(const std::string& name, int32_t access, int32_t type = 0);
  int32_t open_text(const std::string& name, int32_t access);
  int32_t open_blocks(const std::string& name, int32_t access);
  int32_t open_records(const std::string& name, int32_t access, int32_t record_length);
  // fm1103_ of count bytes, expected to succeed.
  std::string read_bytes(int32_t channel, int32_t count);
  // fm1400_'s status; the channel is expected to become -1.
  int32_t close(int32_t channel, int32_t disposition = CFI_KEEP);
  int32_t position(int32_t channel);  // fm1310a_
  int32_t sticky(int32_t channel);    // fm1440_ item 5

  using OpenFn = void (*)(const CMSG*, const int32_t*, const int32_t*, int32_t*);
  static int32_t open_plain(OpenFn open, const std::string& name, int32_t access);
};
