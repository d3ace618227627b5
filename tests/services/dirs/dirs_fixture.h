// Shared set-up of the directory and part-header tests: a fresh temporary working
// directory with the file layer started in it, and a builder of part-file headers in
// either byte order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi.h"
#include "support/file_layer_test.h"
#include "support/files.h"

template <typename Text>
std::string text_of(const Text& text) {
  return std::string(text.text, static_cast<size_t>(text.length));
}

// A part-file header as some machine wrote it: every int16 in the writer's byte order.
struct PartHeader {
  bool big_endian = false;
  int16_t length = 304;
  std::string magic = "KORA01";
  int16_t release = 11;
  int16_t representation = 0;
  int16_t short_field = 7;
  int16_t text1_length = 5;
  std::string text1 = "first";
  int16_t text2_length = 6;
  std::string text2 = "second";
  int16_t day = 20000;
  int16_t time = 7200;
};
// The header's 304 bytes.
std::string part_file_bytes(const PartHeader& header);
// The int16 at offset of a header's bytes, in the given byte order.
int16_t short_at(const std::string& bytes, size_t offset, bool big_endian);

class DirsTest : public FileLayerTest {
 protected:
  // The file layer started as the programs start it.
  void SetUp() override;

  // A binary channel on an existing file (access 1 read, 5 update); channel or status.
  int32_t open_binary(const std::string& name, int32_t access);
  void close_channel(int32_t channel);
};
