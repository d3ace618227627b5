// Binary transfers: the byte count of every read, write and skip routine, reading up
// to the end, counted strings and the universal representation's byte layout.
#include <cstring>
#include <string>
#include <vector>

#include "core/mach/mach.h"
#include "files_fixture.h"
#include "services/ud/ud.h"
#include "support/case_names.h"

namespace {

using ReadFn = void (*)(const int32_t*, const int32_t*, void*, int32_t*);
using WriteFn = void (*)(const int32_t*, const int32_t*, const void*, int32_t*);
using SkipFn = void (*)(const int32_t*, const int32_t*, int32_t*);

// One row joins a read, a write and a skip that must move the same number of bytes for the same
// count, so one test body can check all three.
struct TransferCase {
  const char* name;
  ReadFn read;
  WriteFn write;
  SkipFn skip;
  // Counted in the routine's own units, not in bytes: three units of fm1101_ are 12 bytes, three
  // of fm1107_ are 6.
  int32_t count;
  int32_t bytes;  // moved, and where the next transfer starts
};

// Converting writes take a buffer they may change; these adapters give them the shape
// of the plain writes for the table.
template <void (*Write)(const int32_t*, const int32_t*, void*, int32_t*)>
void through_copy(const int32_t* channel, const int32_t* count, const void* data, int32_t* status) {
  // Copies 64 bytes whatever the count is, so the data handed in must be at least that long. The
  // test passes exactly 64, and the largest row moves 16.
  std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + 64);
  Write(channel, count, copy.data(), status);
}

// A count of 5 moves 8 bytes in fm1100_ and 6 in fm1100a_, as rounding up to a multiple of four
// and of two gives, while fm1103_ moves just 5. The rows with "u" expect the same byte counts as
// their plain partners: conversion changes the order of bytes, not their number.
const TransferCase transfer_cases[] = {
    {"fm1100_5", fm1100_, fm1200_, fm1300_, 5, 8},
    {"fm1100_0", fm1100_, fm1200_, fm1300_, 0, 0},
    {"fm1100a_5", fm1100a_, fm1200a_, fm1300a_, 5, 6},
    {"fm1101_3", fm1101_, fm1201_, fm1301_, 3, 12},
    {"fm1102_2", fm1102_, fm1202_, fm1302_, 2, 16},
    {"fm1103_5", fm1103_, fm1203_, fm1303_, 5, 5},
    {"fm1104_3", fm1104_, fm1204_, fm1304_, 3, 12},
    {"fm1106_3", fm1106_, fm1206_, fm1301_, 3, 12},
    {"fm1107_3", fm1107_, fm1207_, fm1307_, 3, 6},
    {"fm1101u_3", fm1101u_, through_copy<fm1201u_>, fm1301_, 3, 12},
    {"fm1102u_2", fm1102u_, through_copy<fm1202u_>, fm1302_, 2, 16},
    {"fm1104u_3", fm1104u_, through_copy<fm1204u_>, fm1304_, 3, 12},
    {"fm1106u_3", fm1106u_, through_copy<fm1206u_>, fm1301_, 3, 12},
    {"fm1107u_3", fm1107u_, through_copy<fm1207u_>, fm1307_, 3, 6},
};

class BinaryTransferTest : public FilesTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(BinaryTransferTest, MovesItsByteCountAndTheNextTransferStartsThere) {
  const TransferCase& c = GetParam();
  const std::string data = counting_bytes(64);
  write_file("in.dat", data);
  const int32_t in = open_binary("in.dat", UD_ACC_READ);
  ASSERT_GE(in, 0);
  char buffer[64] = {};
  // Starts at 1 so that a routine that never stores its status cannot pass for one that succeeded.
  int32_t status = 1;
  c.read(&in, &c.count, buffer, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(position(in), c.bytes);
  EXPECT_EQ(read_bytes(in, 1), counting_bytes(64).substr(static_cast<size_t>(c.bytes), 1));

  // The one-byte read above moved the channel on, so it goes back to 0 before the skip. Without
  // that, the fm1103_ row would end at 5 + 1 + 5 = 11 instead of 5.
  const int32_t start = 0;
  fm1311a_(&in, &start, &status);
  c.skip(&in, &c.count, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(position(in), c.bytes);
  EXPECT_EQ(close(in), 0);

  const int32_t out = open_binary("out.dat", UD_ACC_NEW);
  ASSERT_GE(out, 0);
  c.write(&out, &c.count, data.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(position(out), c.bytes);
  EXPECT_EQ(close(out), 0);
  // The position alone would not show bytes written beyond it; the size of the closed file does.
  EXPECT_EQ(read_file("out.dat").size(), static_cast<size_t>(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Routines, BinaryTransferTest, ::testing::ValuesIn(transfer_cases),
                         CaseNamedByField());

using BinaryEndTest = FilesTest;

TEST_F(BinaryEndTest, ReadsPastTheEndFailWholeUntilSeekExceptFm1109TakesTheRest) {
  write_file("hundred", counting_bytes(100));
  const int32_t channel = open_binary("hundred", UD_ACC_READ);
  const int32_t ten = 10;
  const int32_t at95 = 95;
  char buffer[10] = {};
  int32_t status = 1;
  // From 95, ten bytes would need 105 and the file has 100. fm1103_ then takes none of the five
  // that are left, and the channel keeps the error.
  fm1311a_(&channel, &at95, &status);
  fm1103_(&channel, &ten, buffer, &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);
  EXPECT_EQ(position(channel), 95);
  EXPECT_EQ(sticky(channel), CFI_END_OF_FILE);

  // fm1109_ works although the channel still holds the error, and its status is the number of
  // bytes it took: 100 - 95 = 5. Only with nothing left does it give the end-of-file status, and
  // that one does not stay with the channel.
  fm1109_(&channel, &ten, buffer, &status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(std::string(buffer, 5), counting_bytes(100).substr(95));
  fm1109_(&channel, &ten, buffer, &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);
  EXPECT_EQ(sticky(channel), 0);

  const int32_t at0 = 0;
  fm1311a_(&channel, &at0, &status);
  fm1109_(&channel, &ten, buffer, &status);
  EXPECT_EQ(status, 10);
  EXPECT_EQ(close(channel), 0);
}

TEST_F(BinaryEndTest, LargeCountsAreRefusedNotWrapped) {
  write_file("small", "abcd");
  const int32_t channel = open_binary("small", UD_ACC_READ);
  // This is 2^30 - 1. At 8 bytes each the size is 2^33 - 8, which would wrap to -8 in 32 bits. The
  // file has only four bytes, so an end-of-file status here would mean that the count had got
  // through.
  const int32_t huge = INT32_MAX / 2;
  char buffer[8] = {};
  int32_t status = 1;
  fm1102_(&channel, &huge, buffer, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  fm1102u_(&channel, &huge, buffer, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  fm1302_(&channel, &huge, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  EXPECT_EQ(position(channel), 0);
}

using CountedStringTest = FilesTest;

CMSG counted(const std::string& text) { return make_spec(text); }

TEST_F(CountedStringTest, RoundTripPadsToAWordAndReadsBackOnlyLengthAndText) {
  const int32_t out = open_binary("strings", UD_ACC_NEW);
  CMSG hello = counted("hello");
  std::memset(hello.text + 5, 'x', 10);  // bytes after the text are not written
  int32_t status = 1;
  fm1205_(&out, &hello, &status);
  EXPECT_EQ(status, 0);
  const CMSG empty = counted("");
  fm1205_(&out, &empty, &status);
  EXPECT_EQ(close(out), 0);
  // Four length bytes, five of text and three zeros of padding make 12; the empty string adds only
  // its four length bytes. The explicit 16 is needed because the literal has zero bytes, and
  // without it the string would stop after the first byte.
  EXPECT_EQ(read_file("strings"), std::string("\x05\0\0\0hello\0\0\0\0\0\0\0", 16));

  const int32_t in = open_binary("strings", UD_ACC_READ);
  CMSG back{};
  fm1105_(&in, &back, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of(back), "hello");
  // 4 + 5 = 9: the read leaves the three padding bytes that the write added, so another read from
  // here would start inside the padding.
  EXPECT_EQ(position(in), 9);
}

TEST_F(CountedStringTest, BadLengthsAreRefused) {
  const int32_t out = open_binary("bad", UD_ACC_NEW);
  int32_t status = 1;
  for (int32_t length : {-1, L_SPEC + 1, 100000}) {
    CMSG text{};
    text.length = length;
    fm1205_(&out, &text, &status);
    EXPECT_EQ(status, CFI_BAD_STRING_LENGTH) << length;
  }
  EXPECT_EQ(position(out), 0);
  // Stored through the plain word routine, since fm1205_ refuses such a length. They land at
  // offset 0 only because the refused writes above moved nothing.
  const int32_t stored[] = {200, 7};
  const int32_t two = 2;
  fm1204_(&out, &two, stored, &status);
  EXPECT_EQ(close(out), 0);

  const int32_t in = open_binary("bad", UD_ACC_READ);
  CMSG back{};
  fm1105_(&in, &back, &status);
  EXPECT_EQ(status, CFI_BAD_STRING_LENGTH);
  // The refused read takes the four length bytes and no more, which is why the next call finds the
  // 7 as its length.
  EXPECT_EQ(back.length, 0);
  // A stored length of 7 with 0 bytes after it ends early.
  fm1105_(&in, &back, &status);
  EXPECT_EQ(status, CFI_UNEXPECTED_END);
}

TEST_F(CountedStringTest, BoundedReadTakesAtMostTheMaximumAndLeavesTheRest) {
  write_file("long",
             std::string("\x14\0\0\0", 4) + "abcdefghijklmnopqrst" + std::string("\xff\xff\xff\xff", 4));
  const int32_t in = open_binary("long", UD_ACC_READ);
  // fm1105a_ gets a single address: the maximum lies in the first word and the text follows it.
  // The maximum is input only and is still 10 after the call.
  struct {
    int32_t maximum;
    char text[32];
  } buffer{10, {}};
  int32_t status = 1;
  fm1105a_(&in, &buffer, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer.maximum, 10);
  EXPECT_EQ(std::string(buffer.text, 10), "abcdefghij");
  EXPECT_EQ(position(in), 14);

  // The stored length is 20 and ten bytes were taken, so skipping the other ten goes from 14 to
  // 24, where the next length starts.
  const int32_t skip = 10;
  fm1303_(&in, &skip, &status);
  buffer.maximum = 30;
  fm1105a_(&in, &buffer, &status);  // the length -1
  EXPECT_EQ(status, CFI_BAD_STRING_LENGTH);
}

using UniversalTest = FilesTest;

TEST_F(UniversalTest, WritesBigEndianIeeeAndLeavesTheConvertedValuesWithTheCaller) {
  MACH_init_module();
  MACH_representation before_source{};
  MACH_representation before_target{};
  MACH_get_conversion(&before_source, &before_target);

  const int32_t out = open_binary("universal", UD_ACC_NEW);
  const int32_t one = 1;
  int32_t status = 1;
  int32_t word = 1;
  fm1204u_(&out, &one, &word, &status);
  EXPECT_EQ(status, 0);
  // The conversion is done in the caller's own variable: the bytes 00 00 00 01, loaded on a
  // little-endian machine, read as 0x01000000.
  EXPECT_EQ(word, 0x01000000);
  double real = 1.0;
  fm1202u_(&out, &one, &real, &status);
  float single = 1.0f;
  fm1206u_(&out, &one, &single, &status);
  int16_t half = 0x0102;
  fm1207u_(&out, &one, &half, &status);
  EXPECT_EQ(close(out), 0);
  EXPECT_EQ(read_file("universal"), std::string("\0\0\0\x01"
                                                "\x3f\xf0\0\0\0\0\0\0"
                                                "\x3f\x80\0\0"
                                                "\x01\x02",
                                                18));

  const int32_t in = open_binary("universal", UD_ACC_READ);
  // Read in the order they were written, since nothing in the file marks the types. The variables
  // still hold swapped values, so the originals can only come from the reads.
  fm1104u_(&in, &one, &word, &status);
  fm1102u_(&in, &one, &real, &status);
  fm1106u_(&in, &one, &single, &status);
  fm1107u_(&in, &one, &half, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(word, 1);
  EXPECT_EQ(real, 1.0);
  EXPECT_EQ(single, 1.0f);
  EXPECT_EQ(half, 0x0102);

  MACH_representation after_source{};
  MACH_representation after_target{};
  MACH_get_conversion(&after_source, &after_target);
  // The converting routines must leave the module's conversion setting as they found it, for other
  // users of it.
  EXPECT_TRUE(after_source == before_source && after_target == before_target);
}

}  // namespace
