// Part-file headers: identification, byte-order detection, field reads and writes on
// a channel, and the named routines.
#include <cstring>
#include <string>

#include "core/mach/mach.h"
#include "dirs_fixture.h"
#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"

namespace {

constexpr int32_t TYPE_PART = 2;

class PartHeaderTest : public DirsTest {
 protected:
  // Writes the header to "p.prt" and opens it for reading at position `at`.
  int32_t open_header(const std::string& bytes, int32_t at = 0) {
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns one.
    write_file("p.prt", bytes);
    const int32_t channel = open_binary("p.prt", UD_ACC_READ);
    EXPECT_GE(channel, 0);
    if (at != 0) {
      EXPECT_EQ(fmSeek(CFI__open_block(channel), at), 0);
    }
    return channel;
  }
  // Reads the fields of flags; the channel's position and sticky status must survive.
  int32_t read_fields(const std::string& bytes, int32_t flags, udHdr* header) {
    // Position 3 is neither the start nor the place of a field, so a routine that forgets to go
    // back to it is noticed. Every test using this helper therefore checks the restored position,
    // refusals included.
    const int32_t channel = open_header(bytes, 3);
    const int32_t status = udModPrtHdr(&channel, flags, CFI_PART_READ, header);
    const fmFcb* block = CFI__open_block(channel);
    EXPECT_EQ(block->position, 3);
    EXPECT_EQ(block->sticky_status, 0);
    close_channel(channel);
    return status;
  }
};

TEST_F(PartHeaderTest, ReadsAllFieldsInEitherByteOrder) {
  struct Case {
    bool big_endian;
    int16_t code;
    int32_t representation;
  };
  // Codes 66 and 68 are 64 + 2 and 64 + 4 and must give 2 and 4; code 8 also gives 4, and code 0
  // means the machine the test runs on.
  for (const Case& c : {Case{false, 0, MACH_ask_local_machine()}, Case{true, 8, 4}, Case{false, 66, 2},
                        Case{true, 64 + 4, 4}}) {
    PartHeader part;
    part.big_endian = c.big_endian;
    part.representation = c.code;
    udHdr header{};
    SCOPED_TRACE(c.code);
    ASSERT_EQ(read_fields(part_file_bytes(part), CFI_PART_ALL, &header), 0);
    // The mask is compared as a whole, so a field reported without being asked for would fail as
    // well as a missing one.
    EXPECT_EQ(header.valid_mask, CFI_VALID_REPRESENTATION | CFI_VALID_SHORT | CFI_VALID_TEXT1 |
                                     CFI_VALID_TEXT2 | CFI_VALID_DATES);
    EXPECT_EQ(header.representation, c.representation);
    EXPECT_EQ(header.short_field, 7);
    EXPECT_EQ(text_of(header.text1), "first");
    EXPECT_EQ(text_of(header.text2), "second");
    EXPECT_EQ(header.dates[CFI_DATE_CREATION].day, 20000);
    EXPECT_EQ(header.dates[CFI_DATE_CREATION].time, 7200);
  }
}

TEST_F(PartHeaderTest, ConversionIsRestoredAfterwards) {
  MACH_representation source{};
  MACH_representation target{};
  // The conversion is shared state outside the channel. Reading a header in another byte order may
  // have to change it, and a setting left behind would alter how later data is converted.
  MACH_get_conversion(&source, &target);
  PartHeader part;
  part.big_endian = true;
  part.representation = 8;
  udHdr header{};
  ASSERT_EQ(read_fields(part_file_bytes(part), CFI_PART_SHORT, &header), 0);
  MACH_representation after_source{};
  MACH_representation after_target{};
  MACH_get_conversion(&after_source, &after_target);
  EXPECT_TRUE(after_source == source && after_target == target);
}

TEST_F(PartHeaderTest, RefusedHeadersLeaveThePositionAlone) {
  struct Case {
    const char* what;
    PartHeader part;
    int32_t status;
  };
  // Each header differs from a valid one in a single value, apart from the byte order, so the
  // status can come from that value alone.
  PartHeader other_magic;
  other_magic.magic = "KORB01";
  PartHeader short_length;
  short_length.length = 268;
  PartHeader release_10;
  release_10.release = 10;
  PartHeader big_release_10;
  // Release 10 is stored as 00 0A here. Taken in the wrong order it would be 2560 and pass as a
  // recent release, so the order must be settled before the release is compared.
  big_release_10.big_endian = true;
  big_release_10.release = 10;
  PartHeader unknown_code;
  unknown_code.representation = 3;
  for (const Case& c :
       {Case{"magic", other_magic, CFI_NOT_A_PART_FILE},
        Case{"length", short_length, CFI_NOT_A_PART_FILE}, Case{"release", release_10, CFI_PRE_V9_FILE},
        Case{"release, other order", big_release_10, CFI_PRE_V9_FILE},
        Case{"representation", unknown_code, CFI_NOT_A_PART_FILE}}) {
    SCOPED_TRACE(c.what);
    udHdr header{};
    EXPECT_EQ(read_fields(part_file_bytes(c.part), CFI_PART_ALL, &header), c.status);
    // A refused header must not leave fields marked valid, even those that could have been read
    // before the refusal.
    EXPECT_EQ(header.valid_mask, 0);
  }
}

TEST_F(PartHeaderTest, ReleaseWordInEitherOrderIsEleven) {
  for (bool big_endian : {false, true}) {
    PartHeader part;
    // In the wrong order 11 (00 0B) would come out as 2816, so the expected 11 proves that the
    // order was recognised.
    part.big_endian = big_endian;
    const int32_t channel = open_header(part_file_bytes(part), 9);
    int32_t release = 0;
    EXPECT_EQ(udGetRelNo(&channel, &release), 0);
    EXPECT_EQ(release, 11);
    EXPECT_EQ(CFI__open_block(channel)->position, 9);
    close_channel(channel);
  }
}

TEST_F(PartHeaderTest, ReleaseNumberHasNoMinimumButNeedsTheMagic) {
  PartHeader part;
  // Release 5 is returned as it is, although reading the fields of a header of release 10 is
  // refused: this routine reports the number and leaves judging it to the caller.
  part.release = 5;
  int32_t channel = open_header(part_file_bytes(part));
  int32_t release = 0;
  EXPECT_EQ(udGetRelNo(&channel, &release), 0);
  EXPECT_EQ(release, 5);
  close_channel(channel);

  // Three bytes cannot hold the magic. The short read must end as "not a part file", leave the
  // caller's -1 alone and leave no sticky status on the channel.
  channel = open_header("KOR");
  release = -1;
  EXPECT_EQ(udGetRelNo(&channel, &release), CFI_NOT_A_PART_FILE);
  EXPECT_EQ(release, -1);
  EXPECT_EQ(CFI__open_block(channel)->sticky_status, 0);
  close_channel(channel);
}

TEST_F(PartHeaderTest, DayZeroKeepsTheRecordsDate) {
  PartHeader part;
  part.day = 0;
  udHdr header{};
  // The record starts with a date of its own. Day 0 in the file must leave both day and time as
  // they were, although the file's time is 7200; the dates bit is set all the same.
  header.dates[CFI_DATE_CREATION] = CFI_day_time{123, 456};
  ASSERT_EQ(read_fields(part_file_bytes(part), CFI_PART_DATE, &header), 0);
  EXPECT_EQ(header.valid_mask, CFI_VALID_DATES);
  EXPECT_EQ(header.dates[CFI_DATE_CREATION].day, 123);
  EXPECT_EQ(header.dates[CFI_DATE_CREATION].time, 456);
}

TEST_F(PartHeaderTest, TextLengthsFromTheFileStayWithinTheField) {
  PartHeader part;
  // The lengths are brought into the range 0 to 132: 500 becomes 132 and -3 becomes 0. Used
  // unchecked, 500 would run past the text field.
  part.text1_length = 500;
  part.text1 = std::string(132, 'x');
  part.text2_length = -3;
  udHdr header{};
  ASSERT_EQ(read_fields(part_file_bytes(part), CFI_PART_TEXT1 | CFI_PART_TEXT2, &header), 0);
  EXPECT_EQ(header.text1.length, 132);
  EXPECT_EQ(text_of(header.text1), std::string(132, 'x'));
  EXPECT_EQ(header.text2.length, 0);
}

TEST_F(PartHeaderTest, TruncatedFileSkipsUnreachableFieldsWithoutHarmingTheChannel) {
  // The cuts follow the layout: 290 bytes keep the short field at 30 but lose the date at 300, 20
  // end before the representation at 28, and 100 end inside the first text's field, which runs
  // from 34 to 165. "first" itself would still fit in 100 bytes, so the read has to cover more
  // than the stated length.
  const std::string whole = part_file_bytes(PartHeader{});
  udHdr header{};
  // The date lies beyond the end: skipped, and reported as a field not reached.
  EXPECT_EQ(read_fields(whole.substr(0, 290), CFI_PART_SHORT | CFI_PART_DATE, &header),
            CFI_OPERATION_FAILED);
  // One unreachable field must not cost the others: the short field is delivered although the call
  // reports a failure.
  EXPECT_EQ(header.valid_mask, CFI_VALID_SHORT);
  // Too short to hold the representation.
  header = udHdr{};
  EXPECT_EQ(read_fields(whole.substr(0, 20), CFI_PART_SHORT, &header), CFI_UNEXPECTED_END);
  EXPECT_EQ(header.valid_mask, 0);
  // The text starts but ends early: the read's own failure.
  EXPECT_EQ(read_fields(whole.substr(0, 100), CFI_PART_TEXT1, &header), CFI_END_OF_FILE);
}

TEST_F(PartHeaderTest, FieldsWrittenAreReadBackInTheWritersOrder) {
  PartHeader part;
  part.big_endian = true;
  part.representation = 8;
  write_file("p.prt", part_file_bytes(part));
  const int32_t channel = open_binary("p.prt", UD_ACC_UPDATE);
  ASSERT_GE(channel, 0);
  udHdr written{};
  // A negative number shows the byte order and the sign together: -2 must be stored as FF FE in
  // this big-endian file.
  written.short_field = -2;
  written.text1.length = 3;
  std::memcpy(written.text1.text, "abc", 3);
  written.text2.length = 132;
  std::memset(written.text2.text, 'z', 132);
  written.dates[CFI_DATE_CREATION] = CFI_day_time{21000, 100};
  const int32_t fields = CFI_PART_SHORT | CFI_PART_TEXT1 | CFI_PART_TEXT2 | CFI_PART_DATE;
  EXPECT_EQ(udModPrtHdr(&channel, fields, CFI_PART_WRITE, &written), 0);
  // The representation says how the rest of the file is encoded, so changing it alone would make
  // the data unreadable; the write is refused even on an update channel.
  EXPECT_EQ(udModPrtHdr(&channel, CFI_PART_REPRESENTATION, CFI_PART_WRITE, &written),
            CFI_INVALID_REQUEST);
  EXPECT_EQ(CFI__open_block(channel)->position, 0);
  close_channel(channel);

  const std::string bytes = read_file("p.prt");
  // Fields are overwritten in place, so the size stays 304 and the representation word keeps its
  // 8.
  ASSERT_EQ(bytes.size(), 304u);
  EXPECT_EQ(short_at(bytes, 28, true), 8);
  EXPECT_EQ(short_at(bytes, 30, true), -2);
  EXPECT_EQ(short_at(bytes, 32, true), 3);
  EXPECT_EQ(short_at(bytes, 300, true), 21000);

  // Reading back through a new channel shows that the values survive the full round trip from the
  // file and were not just kept in the old channel.
  udHdr read_back{};
  const int32_t again = open_binary("p.prt", UD_ACC_READ);
  ASSERT_EQ(udModPrtHdr(&again, CFI_PART_ALL, CFI_PART_READ, &read_back), 0);
  close_channel(again);
  EXPECT_EQ(read_back.short_field, -2);
  EXPECT_EQ(text_of(read_back.text1), "abc");
  EXPECT_EQ(text_of(read_back.text2), std::string(132, 'z'));
  EXPECT_EQ(read_back.dates[CFI_DATE_CREATION].day, 21000);
  EXPECT_EQ(read_back.dates[CFI_DATE_CREATION].time, 100);
}

TEST_F(PartHeaderTest, ChannelMustBeABinaryStream) {
  // No test step opens channel 19, so both routines must refuse it before they read anything.
  const int32_t channel = 19;
  udHdr header{};
  int32_t release = 0;
  EXPECT_EQ(udModPrtHdr(&channel, CFI_PART_ALL, CFI_PART_READ, &header), CFI_NOT_OPEN);
  EXPECT_EQ(udGetRelNo(&channel, &release), CFI_NOT_OPEN);
}

// ---- Named access ------------------------------------------------------------------

TEST_F(PartHeaderTest, NamedFieldsRoundTrip) {
  write_file("p.prt", part_file_bytes(PartHeader{}));
  const CMSG spec = make_spec("p");
  // 2002 has to address the same p.prt as type 2, so the added thousands may not change the
  // extension.
  const int32_t type = TYPE_PART + 2000;
  const int32_t write = CFI_PART_WRITE;
  const int32_t read = CFI_PART_READ;
  int32_t status = -1;

  CMSG text = make_spec("new first");
  fm1559_(&spec, &type, &write, &text, &status);
  EXPECT_EQ(status, 0);
  text = make_spec("new second text");
  fm1556_(&spec, &type, &write, &text, &status);
  EXPECT_EQ(status, 0);
  int32_t value = 1234;
  fm1558_(&spec, &type, &write, &value, &status);
  EXPECT_EQ(status, 0);

  // The record still holds the 15 characters of the second text, so the read has to set the length
  // to 9 as well as replace the characters.
  fm1559_(&spec, &type, &read, &text, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of(text), "new first");
  fm1556_(&spec, &type, &read, &text, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of(text), "new second text");
  // Cleared first, so the 1234 checked below can only come from the file.
  value = 0;
  fm1558_(&spec, &type, &read, &value, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(value, 1234);
  // The earlier writes must have left the representation alone: its word is still 0, which reads
  // as the local machine.
  int32_t representation = -1;
  fm1557_(&spec, &type, &read, &representation, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(representation, MACH_ask_local_machine());
}

TEST_F(PartHeaderTest, NamedRoutinesRefuseWhatTheyCannotDo) {
  const std::string original = part_file_bytes(PartHeader{});
  write_file("p.prt", original);
  // The same valid header under another extension, so a refusal below depends on the type and not
  // on the contents.
  write_file("u.udf", original);
  const CMSG part = make_spec("p");
  const CMSG udf = make_spec("u");
  const int32_t part_type = TYPE_PART;
  const int32_t udf_type = 98;
  const int32_t write = CFI_PART_WRITE;
  const int32_t read = CFI_PART_READ;
  int32_t status = 0;
  int32_t value = 3;

  fm1557_(&part, &part_type, &write, &value, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
  EXPECT_EQ(read_file("p.prt"), original);
  fm1558_(&udf, &udf_type, &read, &value, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);

  int32_t release = 0;
  // The release routine accepts type 98, which the field routine has just refused for the same
  // file.
  fm2400_(&udf, &udf_type, &release, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(release, 11);
  const int32_t text_type = 55;
  // There is no u.ves, yet the answer is an invalid request and not a missing file: the type is
  // checked before the file is looked for.
  fm2400_(&udf, &text_type, &release, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);

  // With an accepted type the missing file is what gets reported.
  const CMSG missing = make_spec("missing");
  fm1558_(&missing, &part_type, &read, &value, &status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);
}

}  // namespace
