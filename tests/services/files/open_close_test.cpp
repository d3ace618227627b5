// Opening and closing: access against disposition, channel checks, protection, the
// buffer size and the channel attributes.
#include <cstring>
#include <string>

#include "files_fixture.h"
#include "services/ud/ud.h"
#include "support/case_names.h"

namespace {

// Checks which files, statuses and channel settings result from the numbered open, close and
// attribute calls. A table-driven test opens, writes and closes one file per row and looks at what
// is left on disk. The other tests open channels through the fixture's helpers and call the fm
// functions directly, reading state back through CFI__open_block or through ask and set. Fresh
// status variables start at 1, so a call that never stores its result is not taken for success.
struct DispositionCase {
  const char* name;
  int32_t access;
  int32_t disposition;
  bool existing;         // the file holds "old" before the open
  const char* expected;  // the file afterwards; null when it must be absent
};

// For a new file, 42 discards just as 1 does, and 100 and 101 leave the same result as 0 and 1.
// Discarding deletes only what the open created: a replaced file gets its old contents back, and a
// file opened for reading stays. UpdateKeep ends as "new" because the three bytes written at the
// start cover all three of "old".
const DispositionCase disposition_cases[] = {
    {"NewKeep", UD_ACC_NEW, 0, false, "new"},
    {"NewDiscard", UD_ACC_NEW, 1, false, nullptr},
    {"NewDiscardAny", UD_ACC_NEW, 42, false, nullptr},
    {"NewKeepWithoutConversion", UD_ACC_NEW, 100, false, "new"},
    {"NewDiscardWithoutConversion", UD_ACC_NEW, 101, false, nullptr},
    {"ReplaceKeep", UD_ACC_REPLACE, 0, true, "new"},
    {"ReplaceDiscard", UD_ACC_REPLACE, 1, true, "old"},
    {"AppendKeep", UD_ACC_APPEND, 0, true, "oldnew"},
    {"UpdateKeep", UD_ACC_UPDATE, 0, true, "new"},
    {"ReadKeep", UD_ACC_READ, 0, true, "old"},
    {"ReadDiscard", UD_ACC_READ, 1, true, "old"},
};

class DispositionTest : public FilesTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(DispositionTest, AccessAndDispositionDecideWhatStays) {
  const DispositionCase& c = GetParam();
  if (c.existing) write_file("f.dat", "old");
  const int32_t channel = open_binary("f.dat", c.access);
  ASSERT_GE(channel, 0);
  // A read channel skips the write, so its rows show the effect of the close alone.
  if (c.access != UD_ACC_READ) {
    const int32_t three = 3;
    int32_t status = 1;
    fm1203_(&channel, &three, "new", &status);
    ASSERT_EQ(status, 0);
  }
  EXPECT_EQ(close(channel, c.disposition), 0);
  if (c.expected == nullptr) {
    EXPECT_FALSE(file_exists("f.dat"));
  } else {
    EXPECT_EQ(read_file("f.dat"), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, DispositionTest, ::testing::ValuesIn(disposition_cases),
                         CaseNamedByField());

using OpenCloseTest = FilesTest;

TEST_F(OpenCloseTest, EveryOrganisationOpensOnTheLowestFreeChannel) {
  // Two bytes, which is the size the header must report below. The same file is then held open on
  // several channels at once.
  write_file("a", "x\n");
  EXPECT_EQ(open_binary("a", UD_ACC_READ), 0);
  EXPECT_EQ(open_text("a", UD_ACC_READ), 1);
  EXPECT_EQ(open_blocks("a", UD_ACC_READ), 2);
  EXPECT_EQ(open_records("a", UD_ACC_READ, 0), 3);
  const CMSG spec = make_spec("a");
  const int32_t access = UD_ACC_READ;
  const int32_t type = 0;
  const int32_t organisation = UD_ORG_TEXT;
  udHdr header{};
  header.record_length = -1;
  int32_t status = 1;
  fm1040_(&spec, &access, &type, &organisation, &header, &status);
  // On success the status carries the channel number: 0 to 3 are taken, so this open gets 4.
  EXPECT_EQ(status, 4);
  EXPECT_EQ(header.size, 2);
  EXPECT_EQ(close(1), 0);
  // Channel 1 has just been freed, so it is handed out again although 2, 3 and 4 are still in use.
  EXPECT_EQ(open_binary("a", UD_ACC_READ + CFI_NO_CONVERSION), 1);
  EXPECT_EQ(open_binary("missing", UD_ACC_READ), CFI_FILE_NOT_FOUND);
  EXPECT_EQ(open_binary("a", 8), CFI_INVALID_OPEN_MODE);
  fm1050_(&type, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
}

TEST_F(OpenCloseTest, ClosingAChannelThatIsNotOpenLeavesTheArgument) {
  for (int32_t channel : {-1, 0, 19, 20}) {
    // The close takes its channel by address and sets it to -1 when it succeeds, so a copy is
    // passed and compared with the original after the failure.
    int32_t argument = channel;
    const int32_t keep = 0;
    int32_t status = 1;
    fm1400_(&argument, &keep, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    EXPECT_EQ(argument, channel);
    fm1420_(&argument, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
  }
}

TEST_F(OpenCloseTest, ClosingAllKeepsProtectedChannelsOpen) {
  const int32_t plain = open_binary("plain.new", UD_ACC_NEW);
  const int32_t guarded = open_binary("guarded.new", UD_ACC_NEW);
  int32_t status = 1;
  // Protects the channel from fm1410_, which closes the others.
  fm1420_(&guarded, &status);
  EXPECT_EQ(status, 0);
  fm1410_();
  EXPECT_EQ(CFI__open_block(plain), nullptr);
  // Closing all channels discards a new file, unlike an explicit close with keep.
  EXPECT_FALSE(file_exists("plain.new"));
  ASSERT_NE(CFI__open_block(guarded), nullptr);
  // Protection holds only against closing all; a direct close still works and keeps the file.
  EXPECT_EQ(close(guarded), 0);
  EXPECT_TRUE(file_exists("guarded.new"));
}

TEST_F(OpenCloseTest, BufferGrowsOnlyOnAnUnusedBinaryChannel) {
  write_file("data", counting_bytes(20000));
  const int32_t in = open_binary("data", UD_ACC_READ);
  int32_t status = 1;
  // Sizes are counted in blocks, and 16 is the largest accepted: 17 is just above the range, 0 and
  // -1 below it.
  for (int32_t blocks : {17, 0, -1}) {
    fm1430_(&in, &blocks, &status);
    EXPECT_EQ(status, CFI_BAD_PARAMETER) << blocks;
  }
  // Asking for less than the present size succeeds but leaves the buffer as it is.
  const int32_t smaller = 2;
  fm1430_(&in, &smaller, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CFI__open_block(in)->buffer_size, CFI_BUFFER_SIZE);
  const int32_t sixteen = 16;
  fm1430_(&in, &sixteen, &status);
  EXPECT_EQ(status, 0);
  // 16 blocks of 512 bytes.
  EXPECT_EQ(CFI__open_block(in)->buffer_size, 8192);

  char buffer[16];
  const int32_t four = 4;
  // One read is enough to fix the buffer: the request for 16 blocks that succeeded a moment ago is
  // now refused.
  fm1100_(&in, &four, buffer, &status);
  fm1430_(&in, &sixteen, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
  // The bytes through the big buffer are the file's.
  const int32_t at = 9000;
  // The offset is absolute and lies beyond the first 8192 bytes, so the buffer has to be loaded
  // again. The expected bytes are 40 to 43, as 9000 modulo 256 is 40.
  fm1311a_(&in, &at, &status);
  EXPECT_EQ(read_bytes(in, 4), counting_bytes(20000).substr(9000, 4));

  // Buffered writes that never reached the file are not dropped.
  const int32_t out = open_binary("out", UD_ACC_NEW);
  fm1203_(&out, &four, "abcd", &status);
  fm1430_(&out, &sixteen, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
  EXPECT_EQ(close(out), 0);
  EXPECT_EQ(read_file("out"), "abcd");

  // An append channel starts at the end of the file, with nothing transferred yet.
  const int32_t appended = open_binary("out", UD_ACC_APPEND);
  // A position other than 0 does not count as use: this channel stands at offset 4, yet its buffer
  // may still grow.
  fm1430_(&appended, &sixteen, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CFI__open_block(appended)->buffer_size, 8192);
  fm1203_(&appended, &four, "efgh", &status);
  EXPECT_EQ(close(appended), 0);
  EXPECT_EQ(read_file("out"), "abcdefgh");

  write_file("t.txt", "x\n");
  const int32_t text = open_text("t.txt", UD_ACC_READ);
  fm1430_(&text, &sixteen, &status);
  // A text channel is reported as not open rather than as an invalid request.
  EXPECT_EQ(status, CFI_NOT_OPEN);
}

using AttributeTest = FilesTest;

// The item decides what value must point to: one int32_t for most, six for CFI_ITEM_DATES, a CMSG
// for the two specs. The caller has to supply storage of that size.
int32_t ask(int32_t channel, int32_t item, void* value) {
  int32_t status = 1;
  fm1440_(&channel, &item, value, &status);
  return status;
}

int32_t set(int32_t channel, int32_t item, int32_t value) {
  int32_t status = 1;
  fm1441_(&channel, &item, &value, &status);
  return status;
}

TEST_F(AttributeTest, ItemsReportTheChannel) {
  write_file("records", std::string(24, 'r'));
  const int32_t channel = open_records("records", UD_ACC_READ, 8);
  struct Expected {
    int32_t item;
    int32_t value;
  };
  for (const Expected& e :
       {Expected{CFI_ITEM_TYPE, 0}, Expected{CFI_ITEM_CLASS, 2},
        Expected{CFI_ITEM_ORGANISATION, UD_ORG_RECORDS}, Expected{CFI_ITEM_ATTRIBUTE4, 105},
        Expected{CFI_ITEM_STICKY, 0}, Expected{CFI_ITEM_SIZE, 24}, Expected{CFI_ITEM_RECORD_LENGTH, 8},
        Expected{CFI_ITEM_READ_LENGTH, 8}}) {
    // None of the expected values is -99, so an item that stores nothing is noticed.
    int32_t value = -99;
    EXPECT_EQ(ask(channel, e.item, &value), 0) << e.item;
    EXPECT_EQ(value, e.value) << e.item;
  }
  int32_t dates[6] = {};
  EXPECT_EQ(ask(channel, CFI_ITEM_DATES, dates), 0);
  EXPECT_GT(dates[2], 3);  // a modification day after 1970-01-01
  CMSG spec{};
  EXPECT_EQ(ask(channel, CFI_ITEM_SPEC, &spec), 0);
  // The file was opened by its bare name, but the channel reports the full path in the temporary
  // directory.
  EXPECT_EQ(text_of(spec), dir_.file("records"));
  CMSG at_open{};
  EXPECT_EQ(ask(channel, CFI_ITEM_SPEC_AT_OPEN, &at_open), 0);
  EXPECT_EQ(text_of(at_open), dir_.file("records"));

  int32_t value = 0;
  // CFI_ITEM_KEEP_LAST_BLOCK can be set but not asked for, so it is refused here along with the
  // numbers 0 and 15.
  for (int32_t item : {0, CFI_ITEM_KEEP_LAST_BLOCK, 15})
    EXPECT_EQ(ask(channel, item, &value), CFI_BAD_PARAMETER);
  EXPECT_EQ(ask(7, CFI_ITEM_TYPE, &value), CFI_NOT_OPEN);
  EXPECT_EQ(ask(-1, CFI_ITEM_TYPE, &value), CFI_NOT_OPEN);
}

// A little-endian part-file header: length 304, magic, release 11, representation
// code 2 (index 2).
std::string part_header() {
  std::string bytes(304, '\0');
  // Low byte first: 0x30 0x01 is 0x0130, which is 304.
  bytes.replace(0, 2, std::string("\x30\x01", 2));
  bytes.replace(2, 6, "KORA01");
  // The explicit length keeps the zero byte. Without it the string would end after 0x0b, and
  // replacing two bytes by one would shift the rest of the header.
  bytes.replace(8, 2, std::string("\x0b\0", 2));
  bytes.replace(28, 2, std::string("\x02\0", 2));
  return bytes;
}

TEST_F(AttributeTest, PartHeaderItemsReadTheHeaderAndKeepThePosition) {
  write_file("part", part_header());
  const int32_t channel = open_binary("part", UD_ACC_READ);
  int32_t value = -1;
  EXPECT_EQ(ask(channel, CFI_ITEM_REPRESENTATION, &value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(ask(channel, CFI_ITEM_RELEASE, &value), 0);
  EXPECT_EQ(value, 11);
  // The header items are read from the file itself, yet the next transfer must still start at 0.
  EXPECT_EQ(position(channel), 0);

  // At 400 bytes the file is long enough for a header, so it is the contents that make the request
  // fail. The value must then stay untouched.
  write_file("plain", std::string(400, 'p'));
  const int32_t plain = open_binary("plain", UD_ACC_READ);
  value = -1;
  EXPECT_LT(ask(plain, CFI_ITEM_REPRESENTATION, &value), 0);
  EXPECT_EQ(value, -1);
}

TEST_F(AttributeTest, SettingTheStickyStatusLetsReadsGoOnAndFlagsAreSet) {
  write_file("d", "abcd");
  const int32_t channel = open_binary("d", UD_ACC_READ);
  char buffer[8];
  const int32_t eight = 8;
  const int32_t four = 4;
  int32_t status = 1;
  // Eight bytes from a four-byte file fail, and the end-of-file status sticks: the next read would
  // fit but is refused as well.
  fm1103_(&channel, &eight, buffer, &status);
  ASSERT_EQ(status, CFI_END_OF_FILE);
  fm1103_(&channel, &four, buffer, &status);
  EXPECT_EQ(status, CFI_END_OF_FILE);
  EXPECT_EQ(set(channel, CFI_ITEM_STICKY, 0), 0);
  // Four bytes can be read only from offset 0, so this also shows that the failed reads did not
  // move the position.
  fm1103_(&channel, &four, buffer, &status);
  EXPECT_EQ(status, 0);

  EXPECT_EQ(set(channel, CFI_ITEM_KEEP_LAST_BLOCK, 1), 0);
  EXPECT_NE(CFI__open_block(channel)->flags & CFI_FCB_KEEP_LAST_BLOCK, 0);
  EXPECT_EQ(set(channel, CFI_ITEM_KEEP_LAST_BLOCK, 0), 0);
  EXPECT_EQ(CFI__open_block(channel)->flags & CFI_FCB_KEEP_LAST_BLOCK, 0);
  EXPECT_EQ(set(channel, CFI_ITEM_READ_LENGTH, 40), 0);
  int32_t value = 0;
  ask(channel, CFI_ITEM_READ_LENGTH, &value);
  EXPECT_EQ(value, 40);
  // The size can be asked for but not set.
  EXPECT_EQ(set(channel, CFI_ITEM_SIZE, 1), CFI_BAD_PARAMETER);
  EXPECT_EQ(set(20, CFI_ITEM_STICKY, 0), CFI_NOT_OPEN);
}

}  // namespace
