/*
 * Builds part-file headers in a chosen byte order, reads single words back out of such bytes, and
 * starts the file layer before each test. A test usually writes the built bytes to disk, works on
 * them through a channel or by name, and checks the result.
 */
#include "dirs_fixture.h"

#include <algorithm>

#include "services/cfi/cfi_channel.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Going through uint16_t keeps sign bits out of the shift: -2 is 0xFFFE, stored as FF FE
// big-endian and FE FF little-endian.
void put_short(std::string* bytes, size_t offset, int16_t value, bool big_endian) {
  const auto word = static_cast<uint16_t>(value);
  const char low = static_cast<char>(word & 0xFF);
  const char high = static_cast<char>(word >> 8);
  (*bytes)[offset] = big_endian ? high : low;
  (*bytes)[offset + 1] = big_endian ? low : high;
}

void put_text(std::string* bytes, size_t offset, const std::string& text) {
  bytes->replace(offset, std::min<size_t>(text.size(), 132), text.substr(0, 132));
}

}  // namespace

// The length words are written independently of the texts, so a test can make them disagree.
std::string part_file_bytes(const PartHeader& header) {
  std::string bytes(304, '\0');
  const bool big = header.big_endian;
  put_short(&bytes, 0, header.length, big);
  // The magic needs six characters: fewer would shrink the buffer and shift every later field.
  bytes.replace(2, 6, header.magic.substr(0, 6));
  put_short(&bytes, 8, header.release, big);
  put_short(&bytes, 28, header.representation, big);
  put_short(&bytes, 30, header.short_field, big);
  put_short(&bytes, 32, header.text1_length, big);
  put_text(&bytes, 34, header.text1);
  put_short(&bytes, 166, header.text2_length, big);
  put_text(&bytes, 168, header.text2);
  put_short(&bytes, 300, header.day, big);
  put_short(&bytes, 302, header.time, big);
  return bytes;
}

int16_t short_at(const std::string& bytes, size_t offset, bool big_endian) {
  const auto first = static_cast<unsigned char>(bytes.at(offset));
  const auto second = static_cast<unsigned char>(bytes.at(offset + 1));
  return static_cast<int16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
}

void DirsTest::SetUp() {
  FileLayerTest::SetUp();
  int32_t status = -1;
  fm1900_(&status);
  ASSERT_EQ(status, 0);
}

int32_t DirsTest::open_binary(const std::string& name, int32_t access) {
  const CMSG spec = make_spec(name);
  return fmOpen(&spec, access, 0, UD_ORG_BINARY, nullptr);
}

void DirsTest::close_channel(int32_t channel) {
  fmFcb* block = CFI__open_block(channel);
  ASSERT_NE(block, nullptr);
  fmClose(block, CFI_KEEP);
}
