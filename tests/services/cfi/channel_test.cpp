// Channels: allocation and the channel list, end-of-file and sticky statuses, direct
// and buffered transfers, failed writes and the dispositions of a close.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cfi_fixture.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

using ChannelTest = CfiTest;

// The search resumes one character after each hit, so overlapping occurrences count: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(ChannelTest, TwentyFirstOpenFailsAndListsTheChannelsAndAFreedNumberIsReused) {
  for (int32_t i = 0; i < CFI_CHANNEL_COUNT; ++i) {
    const std::string name = "f" + std::to_string(i);
    write_file(name, "x");
    // The lowest free number is handed out, so the i-th open must return i; the later checks on
    // channel 7 rely on this.
    ASSERT_EQ(open_binary(name, UD_ACC_READ), i);
  }
  write_file("extra", "x");
  EXPECT_EQ(open_binary("extra", UD_ACC_READ), CFI_TOO_MANY_FILES);
  const std::string log = catcher_.log();
  EXPECT_EQ(count_of(log, "KO File Channels in use:\n"), 1u);
  EXPECT_EQ(count_of(log, "Channel "), static_cast<size_t>(CFI_CHANNEL_COUNT));
  EXPECT_NE(log.find("Channel 7 '" + dir_.path() + "/f7'\n"), std::string::npos);

  ASSERT_EQ(fmClose(block(7), CFI_KEEP), 0);
  // A free entry of the table points to the shared CFI_nullfcb and is not a null pointer, so tests
  // for a free channel compare addresses.
  EXPECT_EQ(fcbTbl[7], &CFI_nullfcb);
  EXPECT_EQ(open_binary("extra", UD_ACC_READ), 7);
}

TEST_F(ChannelTest, ChannelListShowsTheSpecificationAtOpenWhenItChanged) {
  write_file("a", "x");
  const int32_t channel = open_binary("a", UD_ACC_READ);
  ASSERT_EQ(channel, 0);
  // Only the current specification is changed; spec_at_open still holds the old one, which the
  // list then adds in brackets on a second line.
  block(channel)->spec = make_spec("/renamed");
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  FM_print_channel_users(stream, std::fprintf);
  // The stream must be closed before text and size are read, as open_memstream brings them up to
  // date only on a flush or close. The buffer then belongs to the caller, hence the free below.
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size),
            "KO File Channels in use:\nChannel 0 '/renamed'\n          ['" + dir_.path() + "/a']\n");
  std::free(text);
}

TEST_F(ChannelTest, ReadPastTheEndReadsNothingAndStaysUntilASeek) {
  write_file("data", std::string(100, 'a'));
  const int32_t channel = open_binary("data", UD_ACC_READ);
  ASSERT_GE(channel, 0);
  ASSERT_EQ(fmSeek(block(channel), 95), 0);
  char bytes[10] = {};
  // 95 + 10 passes the size of 100, so the whole read is refused and the position stays at 95.
  EXPECT_EQ(fmRead(channel, 10, bytes), CFI_END_OF_FILE);
  EXPECT_EQ(block(channel)->position, 95);
  // One byte at 95 would fit, yet it fails too: the end-of-file state blocks reads and writes
  // until the channel is repositioned.
  EXPECT_EQ(fmRead(channel, 1, bytes), CFI_END_OF_FILE);
  EXPECT_EQ(fmWrite(channel, 1, bytes), CFI_END_OF_FILE);
  // A skip of 0 counts as a seek. It moves nothing but clears the end-of-file state, so the five
  // bytes at 95..99 can be read.
  EXPECT_EQ(fmSkip(channel, 0), 0);
  EXPECT_EQ(fmRead(channel, 5, bytes), 0);
  EXPECT_EQ(std::string(bytes, 5), "aaaaa");
  // An end of file on read does not discard the file.
  EXPECT_EQ(fmRead(channel, 1, bytes), CFI_END_OF_FILE);
  EXPECT_EQ(fmClose(block(channel), CFI_KEEP), 0);
}

TEST_F(ChannelTest, SeekToTheSizeIsAllowedAndOneFurtherFailsForGood) {
  write_file("data", std::string(1000, 'a'));
  const int32_t channel = open_binary("data", UD_ACC_UPDATE);
  ASSERT_GE(channel, 0);
  fmFcb* fcb = block(channel);
  EXPECT_EQ(fmSeek(fcb, 1000), 0);
  // The size itself is the last valid target, being where an append starts. Going beyond it sets a
  // sticky error which, unlike an end of file on read, is not cleared by a later seek, so each
  // call below returns it.
  EXPECT_EQ(fmSeek(fcb, 1001), CFI_UNEXPECTED_END);
  char byte = 'b';
  EXPECT_EQ(fmSeek(fcb, 0), CFI_UNEXPECTED_END);
  EXPECT_EQ(fmRead(channel, 1, &byte), CFI_UNEXPECTED_END);
  EXPECT_EQ(fmWrite(channel, 1, &byte), CFI_UNEXPECTED_END);
  EXPECT_EQ(fmSkip(channel, -1), CFI_UNEXPECTED_END);
  // The close reports the sticky error as well, but the file existed before the open and nothing
  // was written, so its contents must survive.
  EXPECT_EQ(fmClose(fcb, CFI_KEEP), CFI_UNEXPECTED_END);
  EXPECT_EQ(read_file("data"), std::string(1000, 'a'));
}

TEST_F(ChannelTest, NegativeSeekAndSkipBeforeTheStartFail) {
  write_file("data", "abc");
  const int32_t channel = open_binary("data", UD_ACC_READ);
  ASSERT_GE(channel, 0);
  // From position 0 a skip of -4 would land at -4; it leaves the same sticky error as a seek
  // beyond the end.
  EXPECT_EQ(fmSkip(channel, -4), CFI_UNEXPECTED_END);
  EXPECT_EQ(block(channel)->sticky_status, CFI_UNEXPECTED_END);
}

TEST_F(ChannelTest, NewFileKeepsExactlyTheBytesWritten) {
  const int32_t channel = open_binary("new.bin", UD_ACC_NEW);
  ASSERT_GE(channel, 0);
  const std::string bytes(100, 'z');
  ASSERT_EQ(fmWrite(channel, 100, bytes.data()), 0);
  EXPECT_EQ(fmClose(block(channel), CFI_KEEP), 0);
  EXPECT_EQ(read_file("new.bin"), bytes);
}

TEST_F(ChannelTest, EvenAddressWithAnEmptyBufferWritesDirectlyAndOddGoesThroughTheBuffer) {
  // One byte more than is written, so that the 1024 bytes taken from the odd address still lie
  // inside the vector.
  std::vector<char> source(1025, 'q');
  const int32_t direct = open_binary("direct.bin", UD_ACC_NEW);
  const int32_t buffered = open_binary("buffered.bin", UD_ACC_NEW);
  ASSERT_GE(direct, 0);
  ASSERT_GE(buffered, 0);
  ASSERT_EQ(fmWrite(direct, 1024, source.data()), 0);
  ASSERT_EQ(fmWrite(buffered, 1024, source.data() + 1), 0);
  // The OS layer may hold written bytes back until the close, so the channel's own
  // buffer tells which way the bytes went.
  EXPECT_EQ(block(direct)->data_end, block(direct)->buffer_start);
  EXPECT_EQ(block(buffered)->data_end - block(buffered)->buffer_start, 1024);
  EXPECT_EQ(fmClose(block(direct), CFI_KEEP), 0);
  EXPECT_EQ(fmClose(block(buffered), CFI_KEEP), 0);
  EXPECT_EQ(read_file("direct.bin"), std::string(1024, 'q'));
  EXPECT_EQ(read_file("buffered.bin"), std::string(1024, 'q'));
}

TEST_F(ChannelTest, AppendingMoreThanABufferAddsExactlyTheBytesWritten) {
  const std::string old(5000, 'a');
  write_file("data", old);
  const int32_t channel = open_binary("data", UD_ACC_APPEND);
  ASSERT_GE(channel, 0);
  // An append channel starts at the old size, which is not on a block boundary, so the existing
  // part of that block has to survive the first flush.
  EXPECT_EQ(block(channel)->position, 5000);
  // The write from offset 1 ends at index 4100, inside the 4102 bytes.
  const std::vector<char> source(4102, 'x');
  ASSERT_EQ(fmWrite(channel, 4100, source.data() + 1), 0);  // through the buffer
  ASSERT_EQ(fmWrite(channel, 1024, source.data()), 0);      // partly direct
  EXPECT_EQ(block(channel)->size, 5000 + 4100 + 1024);
  EXPECT_EQ(fmClose(block(channel), CFI_KEEP), 0);
  EXPECT_TRUE(same_bytes(read_file("data"), old + std::string(4100 + 1024, 'x')));
}

// A partial block flushed in the middle of a file must not move later transfers.
TEST_F(ChannelTest, PartialFlushMidFileKeepsLaterOffsetsExact) {
  std::string expected(6000, '.');
  write_file("data", expected);
  const int32_t channel = open_binary("data", UD_ACC_UPDATE);
  ASSERT_GE(channel, 0);
  fmFcb* fcb = block(channel);
  ASSERT_EQ(fmWrite(channel, 10, "0123456789"), 0);  // buffer holds bytes 0..9 only
  // 600 bytes plus one, because the read goes to bytes + 1, an address of the other parity.
  char bytes[601];
  ASSERT_EQ(fmRead(channel, 600, bytes + 1), 0);  // flushes 10 bytes, reads 10..609
  EXPECT_EQ(std::string(bytes + 1, 600), expected.substr(10, 600));
  ASSERT_EQ(fmSeek(fcb, 5000), 0);
  ASSERT_EQ(fmWrite(channel, 3, "abc"), 0);
  ASSERT_EQ(fmSeek(fcb, 0), 0);  // flushes the partial block at 4608
  ASSERT_EQ(fmRead(channel, 20, bytes), 0);
  // The expected text is changed only now, as the first read covered 10..609 and could not show
  // the digits written at 0..9.
  expected.replace(0, 10, "0123456789");
  expected.replace(5000, 3, "abc");
  EXPECT_EQ(std::string(bytes, 20), expected.substr(0, 20));
  ASSERT_EQ(fmClose(fcb, CFI_KEEP), 0);
  EXPECT_TRUE(same_bytes(read_file("data"), expected));
}

TEST_F(ChannelTest, WriteToAFullDeviceFailsTheKeepingClose) {
  const int32_t channel = open_binary("/dev/full", UD_ACC_UPDATE);
  if (channel < 0) GTEST_SKIP() << "/dev/full cannot be opened here";
  const std::string bytes(100, 'z');
  // The write succeeds because 100 bytes only reach the buffer. The device refuses them when the
  // close flushes, so a caller that ignores the status of the close would miss the loss.
  ASSERT_EQ(fmWrite(channel, 100, bytes.data()), 0);
  EXPECT_EQ(fmClose(block(channel), CFI_KEEP), CFI_DISK_FULL);
}

// After a failed transfer a keeping close must not leave a half-written result: a new file
// vanishes, and a replaced one keeps its old contents.
TEST_F(ChannelTest, KeepingCloseAfterAFailedTransferDiscardsTheFile) {
  write_file("old", "old contents");
  for (const int32_t access : {UD_ACC_NEW, UD_ACC_REPLACE}) {
    const std::string name = access == UD_ACC_NEW ? "new" : "old";
    const int32_t channel = open_binary(name, access);
    ASSERT_GE(channel, 0);
    ASSERT_EQ(fmWrite(channel, 5, "fresh"), 0);
    // Stands for a failed transfer, which is hard to provoke on an ordinary file.
    block(channel)->sticky_status = CFI_DISK_FULL;
    EXPECT_EQ(fmClose(block(channel), CFI_KEEP), CFI_DISK_FULL);
  }
  // Outside the loop this is the system call again; inside it the name is hidden by the loop
  // variable.
  EXPECT_NE(access("new", F_OK), 0);
  EXPECT_EQ(read_file("old"), "old contents");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename());
  // The list of the whole directory also proves that no temporary file stays behind.
  EXPECT_EQ(names, std::vector<std::string>{"old"});
}

TEST_F(ChannelTest, FailedRefillIsReturnedAndSticky) {
  write_file("data", std::string(5000, 'a'));
  const int32_t channel = open_binary("data", UD_ACC_READ);
  ASSERT_GE(channel, 0);
  // The channel still goes by the 5000 bytes found at open. The ten bytes asked for exist, but the
  // refill gets fewer than that size promises and must fail.
  ASSERT_EQ(truncate("data", 100), 0);  // the file shrinks behind the channel's back
  char bytes[10];
  EXPECT_EQ(fmRead(channel, 10, bytes), CFI_UNEXPECTED_END);
  EXPECT_EQ(block(channel)->sticky_status, CFI_UNEXPECTED_END);
  EXPECT_EQ(fmSeek(block(channel), 0), CFI_UNEXPECTED_END);
}

TEST_F(ChannelTest, FailedSeekJustBeforeTheBufferKeepsThePositionWithTheBuffer) {
  std::string bytes(10000, '.');
  // A repeating alphabet instead of one letter, so that bytes read from a shifted offset show up
  // as different.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  write_file("data", bytes);
  const int32_t channel = open_binary("data", UD_ACC_UPDATE);
  ASSERT_GE(channel, 0);
  fmFcb* fcb = block(channel);
  ASSERT_EQ(fmSeek(fcb, 8200), 0);      // the buffer holds 8192..9999
  ASSERT_EQ(truncate("data", 100), 0);  // the blocks before it cannot be read any more
  // 7000 lies before the buffered range, so blocks have to be read that the file no longer has.
  // The failed seek must leave position and buffer agreeing, or a later transfer would use the
  // wrong offset.
  EXPECT_EQ(fmSeek(fcb, 7000), CFI_UNEXPECTED_END);
  EXPECT_EQ(fcb->position, fcb->buffer_offset + (fcb->current - fcb->buffer_start));
  fcb->sticky_status = 0;  // as fm1441_ item 5 clears it
  char read[4];
  // The test does not fix where the failed seek leaves the channel; it takes the reported position
  // and requires the bytes that belong there.
  const int32_t at = fcb->position;
  ASSERT_EQ(fmRead(channel, 4, read), 0);
  EXPECT_EQ(std::string(read, 4), bytes.substr(static_cast<size_t>(at), 4));
}

TEST_F(ChannelTest, EveryRoutineRejectsChannelsThatAreNotOpenBinaryStreams) {
  write_file("text", "line\n");
  const CMSG spec = make_spec("text");
  udHdr header{};
  const int32_t text_channel = fmOpen(&spec, UD_ACC_READ, 0, UD_ORG_TEXT, &header);
  ASSERT_EQ(text_channel, 0);
  char byte = 0;
  const std::vector<std::function<int32_t(int32_t)>> routines = {
      [&](int32_t channel) { return fmRead(channel, 1, &byte); },
      [&](int32_t channel) { return fmWrite(channel, 1, &byte); },
      [&](int32_t channel) { return fmSkip(channel, 0); },
  };
  // One past the highest number, a negative one, one that was not opened, and an open channel of
  // text organisation: the routines must check the range, the state and the kind of channel.
  for (const int32_t channel : {CFI_CHANNEL_COUNT, -1, 5, text_channel}) {
    for (const auto& routine : routines)
      EXPECT_EQ(routine(channel), CFI_NOT_OPEN) << "channel " << channel;
  }
}

TEST_F(ChannelTest, OpenRejectsBadModesLongNamesAndNegativeTypes) {
  const CMSG spec = make_spec("x");
  CMSG long_spec = make_spec("x");
  // Only the length is raised, not the text, so the check has to look at the length before using
  // the text.
  long_spec.length = L_SPEC + 1;
  udHdr header{};
  EXPECT_EQ(fmOpen(&spec, 0, 0, UD_ORG_BINARY, &header), CFI_INVALID_OPEN_MODE);
  EXPECT_EQ(fmOpen(&spec, 8, 0, UD_ORG_BINARY, &header), CFI_INVALID_OPEN_MODE);
  EXPECT_EQ(fmOpen(&spec, UD_ACC_NEW, 0, UD_ORG_LISTING, &header), CFI_INVALID_OPEN_MODE);
  EXPECT_EQ(fmOpen(&long_spec, UD_ACC_NEW, 0, UD_ORG_BINARY, &header), CFI_FILESPEC_TOO_LONG);
  EXPECT_EQ(fmOpen(&spec, UD_ACC_NEW, -1005, UD_ORG_BINARY, &header), CFI_BAD_PARAMETER);
  // The rejected opens must not hold on to a channel, so number 0 is still free.
  EXPECT_EQ(CFI__open_block(0), nullptr);
}

TEST_F(ChannelTest, FailedOpenFreesItsChannel) {
  EXPECT_EQ(open_binary("missing", UD_ACC_READ), CFI_FILE_NOT_FOUND);
  // The entry taken for the attempt is given back, so failed opens do not use up the table.
  EXPECT_EQ(fcbTbl[0], &CFI_nullfcb);
}

TEST_F(ChannelTest, OpenTakesTheHeaderAndTheTypeModulo1000) {
  write_file("prog.ves", "source");
  const CMSG spec = make_spec("prog");
  udHdr header{};
  header.record_length = CFI_DEFAULT_RECORD_LENGTH;
  // Type 2055 is kept as 2055 % 1000 = 55. The name is given without an extension, and the
  // specification in the block must be the full path of the file found, prog.ves.
  const int32_t channel = fmOpen(&spec, UD_ACC_READ, 2055, UD_ORG_BINARY, &header);
  ASSERT_EQ(channel, 0);
  const fmFcb* fcb = block(channel);
  EXPECT_EQ(fcb->type, 55);
  EXPECT_EQ(fcb->size, 6);
  EXPECT_EQ(fcb->channel_class, CFI_CHANNEL_CLASS);
  EXPECT_EQ(fcb->flags, 0);
  EXPECT_EQ(fcb->buffer_size, CFI_BUFFER_SIZE);
  EXPECT_EQ(fcb->max_read_length, CFI_DEFAULT_RECORD_LENGTH);
  EXPECT_EQ(text_of(fcb->spec), dir_.path() + "/prog.ves");
  EXPECT_EQ(text_of(fcb->spec_at_open), text_of(fcb->spec));
}

TEST_F(ChannelTest, ResetClosesUnprotectedChannelsAndKeepsProtectedOnesUnlessAll) {
  ASSERT_NO_FATAL_FAILURE(open_ordinary_and_protected());
  // With 0 the ordinary channel is closed and its new file discarded, while the protected one
  // stays open. With 1 the protected one is closed too, but its file is kept.
  EXPECT_EQ(fmReset(0), 0);
  EXPECT_EQ(fcbTbl[ordinary_], &CFI_nullfcb);
  EXPECT_NE(access("a.new", F_OK), 0);  // discarded: the new file is gone
  ASSERT_NE(fcbTbl[protected_], &CFI_nullfcb);
  EXPECT_EQ(fmReset(1), 0);
  EXPECT_EQ(fcbTbl[protected_], &CFI_nullfcb);
  EXPECT_EQ(read_file("b.new"), "ok");
}

TEST_F(ChannelTest, ClosingAListingClosesItsSubListingsFirst) {
  mkdir("sub", 0700);
  int32_t channels[3];
  for (int32_t& channel : channels) {
    channel = fmAlcChn();
    ASSERT_GE(channel, 0);
    // The blocks are set up as listings by hand, without opening files, since only the parent
    // links matter here.
    fmFcbInit(block(channel), CFI_CHANNEL_CLASS, 0, UD_ORG_LISTING);
  }
  // Builds a chain of three: the second listing hangs on the first and the third on the second.
  // Closing the first must therefore reach the third through the second.
  block(channels[1])->parent_listing = channels[0];
  block(channels[2])->parent_listing = channels[1];
  EXPECT_EQ(fmClose(block(channels[0]), CFI_KEEP), 0);
  for (const int32_t channel : channels) EXPECT_EQ(fcbTbl[channel], &CFI_nullfcb);
}

}  // namespace
