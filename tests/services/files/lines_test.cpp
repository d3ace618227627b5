// Text lines, blocks, records and the position routines.
#include <string>

#include "files_fixture.h"
#include "services/ud/ud.h"

namespace {

using TextTest = FilesTest;

// The length begins at 99 to show that a failed read stores 0 in it, which makes the returned
// string empty. The 200 bytes leave room above the 132 characters a line read returns unless the
// limit is changed.
std::string read_line(int32_t channel, int32_t* status) {
  char buffer[200] = {};
  int32_t length = 99;
  fm1110_(&channel, &length, buffer, status);
  if (*status < 0) {
    EXPECT_EQ(length, 0);
  }
  return std::string(buffer, static_cast<size_t>(length));
}

TEST_F(TextTest, LinesRoundTripAndEndOfFileStaysUntilRewind) {
  const int32_t out = open_text("lines.txt", UD_ACC_NEW);
  ASSERT_GE(out, 0);
  int32_t status = 1;
  // The explicit length of 7 keeps the zero byte inside the string. The write drops it, so the
  // line reaches the file as the six characters "onetwo" and a newline.
  const std::string first("one\0two", 7);
  const int32_t first_length = 7;
  fm1210_(&out, &first_length, first.data(), &status);
  EXPECT_EQ(status, 0);
  fm1211_(&out, &status);
  const int32_t zero = 0;
  fm1210_(&out, &zero, "", &status);
  EXPECT_EQ(close(out), 0);
  EXPECT_EQ(read_file("lines.txt"), "onetwo\n\f\n\n");

  const int32_t in = open_text("lines.txt", UD_ACC_READ);
  EXPECT_EQ(read_line(in, &status), "onetwo");
  // Six characters and the newline have been consumed, so the position counts the line end
  // although read_line does not return it.
  EXPECT_EQ(position(in), 7);
  EXPECT_EQ(read_line(in, &status), "\f");
  EXPECT_EQ(read_line(in, &status), "");
  EXPECT_EQ(status, 0);
  // Two reads show that the end-of-file status is repeated. The write that follows gets the same
  // status on this read channel, until fm1320_ rewinds and clears it.
  for (int i = 0; i < 2; ++i) {
    read_line(in, &status);
    EXPECT_EQ(status, CFI_END_OF_FILE);
  }
  fm1210_(&in, &zero, "", &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);

  fm1320_(&in, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_line(in, &status), "onetwo");
  EXPECT_EQ(close(in), 0);
}

TEST_F(TextTest, MaximumReadLengthCutsLongLines) {
  write_file("long.txt", std::string(150, 'a') + "\nb\n");
  const int32_t in = open_text("long.txt", UD_ACC_READ);
  int32_t status = 1;
  // Of the 150 characters, 132 come back and the other 18 are dropped, because the next read
  // starts at the following line and gives "b".
  EXPECT_EQ(read_line(in, &status).size(), 132u);
  EXPECT_EQ(read_line(in, &status), "b");
  fm1320_(&in, &status);
  const int32_t item = CFI_ITEM_READ_LENGTH;
  const int32_t five = 5;
  fm1441_(&in, &item, &five, &status);
  EXPECT_EQ(read_line(in, &status), "aaaaa");
}

TEST_F(TextTest, MovingClearsEndOfFileAndGoesToAByteOffset) {
  write_file("two.txt", "first\nsecond\n");
  const int32_t in = open_text("two.txt", UD_ACC_READ);
  int32_t status = 1;
  read_line(in, &status);
  read_line(in, &status);
  read_line(in, &status);
  ASSERT_EQ(status, CFI_END_OF_FILE);
  // "first" and its newline fill bytes 0 to 5, so offset 6 is the start of "second".
  const int32_t at = 6;
  fm1311a_(&in, &at, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_line(in, &status), "second");
}

using BlockTest = FilesTest;

TEST_F(BlockTest, BlocksAtTheirNumberAndAReadBeyondTheEndDoesNotStopLaterReads) {
  const int32_t out = open_blocks("blocks", UD_ACC_NEW);
  ASSERT_GE(out, 0);
  const std::string a(512, 'a');
  const std::string b(100, 'b');
  const int32_t block0 = 0;
  const int32_t block1 = 1;
  const int32_t full = 512;
  const int32_t part = 100;
  int32_t status = 1;
  // Block 1 is written before block 0 exists. Each block goes to its number times 512, so the
  // order does not matter and the file ends with 512 + 100 = 612 bytes.
  fm1220_(&out, &block1, &part, b.data(), &status);
  EXPECT_EQ(status, 0);
  fm1221_(&out, &block0, &full, a.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(close(out), 0);
  EXPECT_EQ(read_file("blocks"), a + b);

  const int32_t in = open_blocks("blocks", UD_ACC_READ);
  char buffer[512] = {};
  // Block 5 would start at byte 2560, far beyond the 612 bytes. The read of block 1 succeeds
  // straight afterwards, so this end of file does not stay with the channel as it does for text.
  const int32_t block5 = 5;
  fm1120_(&in, &block5, &full, buffer, &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);
  fm1121_(&in, &block1, &full, buffer, &status);
  // A block read that succeeds gives the bytes it got, here the 100 of the short last block
  // although 512 were asked for.
  EXPECT_EQ(status, 100);
  EXPECT_EQ(std::string(buffer, 100), b);
  const int32_t negative = -1;
  fm1120_(&in, &negative, &full, buffer, &status);
  EXPECT_EQ(status, CFI_BAD_PARAMETER);
  // The nines show that the routine stores zeros on a block channel and does not leave the
  // caller's values standing.
  CFI_position where{9, 9};
  fm1310_(&in, &where, &status);
  EXPECT_EQ(where.block, 0);
  EXPECT_EQ(where.offset, 0);
  fm1320_(&in, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
}

using RecordTest = FilesTest;

TEST_F(RecordTest, FixedRecordsArePaddedAndPositionedByRecordNumber) {
  const int32_t out = open_records("fixed", UD_ACC_NEW, 8);
  ASSERT_GE(out, 0);
  int32_t status = 1;
  const int32_t three = 3;
  const int32_t eight = 8;
  fm1230_(&out, &three, "abc", &status);
  fm1230_(&out, &eight, "12345678", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(close(out), 0);
  // The literal is split because "\0" followed directly by "12" would be read as the single octal
  // escape "\012". The length of 16 keeps the five padding zeros, which would otherwise end the
  // string.
  EXPECT_EQ(read_file("fixed"), std::string("abc\0\0\0\0\0"
                                            "12345678",
                                            16));

  const int32_t in = open_records("fixed", UD_ACC_READ, 8);
  // Positions on a record channel count records from 0, so 1 means byte 8, the start of
  // "12345678". After that record is read the position is 2, not 16.
  const int32_t one = 1;
  fm1311a_(&in, &one, &status);
  EXPECT_EQ(status, 0);
  char buffer[16] = {};
  int32_t length = 0;
  fm1130_(&in, &length, buffer, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "12345678");
  EXPECT_EQ(position(in), 2);
  // At the end of the file a record read leaves the length alone, unlike a text read, which sets
  // it to 0.
  length = 77;
  fm1130_(&in, &length, buffer, &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);
  EXPECT_EQ(length, 77);
}

TEST_F(RecordTest, VariableRecordsCarryAFourDigitLength) {
  // A record length of 0 selects variable records, each written behind its length in four decimal
  // digits. A negative length is refused at the open.
  const int32_t out = open_records("variable", UD_ACC_NEW, 0);
  int32_t status = 1;
  const int32_t three = 3;
  fm1230_(&out, &three, "xyz", &status);
  EXPECT_EQ(close(out), 0);
  EXPECT_EQ(read_file("variable"), "0003xyz");
  EXPECT_EQ(open_records("variable", UD_ACC_READ, -1), CFI_BAD_PARAMETER);
}

using PositionTest = FilesTest;

TEST_F(PositionTest, BinaryPositionsAsBlockAndOffset) {
  write_file("data", counting_bytes(2000));
  const int32_t in = open_binary("data", UD_ACC_READ);
  int32_t status = 1;
  // Block 1, offset 488 is byte 512 + 488 = 1000, which fm1310a_ reports as one number.
  const CFI_position target{1, 488};
  fm1311_(&in, &target, &status);
  EXPECT_EQ(status, 0);
  CFI_position where{};
  fm1310_(&in, &where, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(where.block, 1);
  EXPECT_EQ(where.offset, 488);
  EXPECT_EQ(position(in), 1000);

  // One byte beyond the 2000 of the file is refused, and the failure stays with the channel: here
  // the rewind returns it and does not clear it, unlike the end of file on a text channel.
  const int32_t beyond = 2001;
  fm1311a_(&in, &beyond, &status);
  EXPECT_EQ(status, CFI_UNEXPECTED_END);
  EXPECT_EQ(sticky(in), CFI_UNEXPECTED_END);
  fm1320_(&in, &status);
  EXPECT_EQ(status, CFI_UNEXPECTED_END);
}

TEST_F(PositionTest, ClosedOrUnknownChannelsGiveFileNotOpen) {
  int32_t status = 1;
  for (int32_t channel : {-1, 3, 20}) {
    CFI_position where{5, 5};
    fm1310_(&channel, &where, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    EXPECT_EQ(where.block, 0);
    // The channel also serves as the offset. Its value has no effect on the answer, since a
    // channel that is not open is reported in each case.
    fm1311a_(&channel, &channel, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    fm1320_(&channel, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    int32_t length = 4;
    char buffer[4];
    fm1110_(&channel, &length, buffer, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    fm1130_(&channel, &length, buffer, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
  }
  // A text channel is not a record channel.
  write_file("t.txt", "x\n");
  const int32_t text = open_text("t.txt", UD_ACC_READ);
  int32_t length = 0;
  char buffer[8];
  fm1130_(&text, &length, buffer, &status);
  EXPECT_EQ(status, CFI_NOT_OPEN);
}

}  // namespace
