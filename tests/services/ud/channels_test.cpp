// OS channels on a temporary directory: opening by access mode, replacement, scratch
// and print files, text lines, records, positions and the errno mapping.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "services/ud/ud.h"
#include "ud_fixture.h"

namespace {

// The access code takes the low four bits and the organisation the bits above, so access codes up
// to 15 do not disturb the organisation.
int32_t mode_of(int32_t organisation, int32_t access) { return organisation * 16 + access; }

// Every test runs in a fresh current directory that already holds tmp, which is why tmp appears in
// the expected directory listings. open() is the usual way in; it leaves the header and the full
// file name in header_ and fullspec_ for the test to examine.
class ChannelsTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    mkdir("tmp", 0700);
    // Set before start(), so the layer is started with the temporary directory already in place.
    setenv("KORA_TMP_DIR", (cwd() + "/tmp").c_str(), 1);
    start();
  }

  // Hides the system call of the same name inside the fixture, so a test that needs the real one
  // writes ::open.
  int32_t open(const std::string& name, int32_t organisation, int32_t access, int32_t type = 0) {
    CMSG spec = make_spec(name);
    // The header is input as well as output: a record length left by an earlier open would change
    // how the next file is read.
    header_ = udHdr{};
    return udOpen(&spec, mode_of(organisation, access), type, &header_, &fullspec_);
  }

  // Reads text lines of at most n characters until the end of the file.
  std::vector<std::string> read_lines(const std::string& bytes, int32_t n) {
    write_file("lines.txt", bytes);
    const int32_t channel = open("lines.txt", UD_ORG_TEXT, UD_ACC_READ);
    std::vector<std::string> lines;
    // A failed open gives an empty list, the same result as an empty file.
    if (channel < 0) return lines;
    // The room limits n to 64; the largest value passed is 40.
    char buffer[64];
    // A result of 0 is an empty line, not the end. The loop stops at the first negative status,
    // whatever its cause.
    for (int32_t got; (got = udRead(channel, n, buffer)) >= 0;)
      lines.emplace_back(buffer, static_cast<size_t>(got));
    EXPECT_EQ(udClose(channel, 0), 0);
    return lines;
  }

  udHdr header_{};
  CMSG fullspec_{};
};

TEST_F(ChannelsTest, ReadFallsBackToTheNameWithoutExtension) {
  write_file("prog", "plain");
  // Type 55 asks for "prog.ves" first. Only "prog" exists, so it is opened and the type in the
  // header becomes 0 to show that no extension was used.
  int32_t channel = open("prog", UD_ORG_BINARY, UD_ACC_READ, 55);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(header_.type, 0);
  EXPECT_EQ(text_of(fullspec_), cwd() + "/prog");
  udClose(channel, 0);

  write_file("prog.ves", "source");
  // Now both names exist and the one with the extension wins. The size of 6 is the length of
  // "source".
  channel = open("prog", UD_ORG_BINARY, UD_ACC_READ, 55);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(header_.type, 55);
  EXPECT_EQ(header_.size, 6);
  EXPECT_EQ(header_.record_length, UD_BLOCK_SIZE);
  EXPECT_EQ(text_of(fullspec_), cwd() + "/prog.ves");
  udClose(channel, 0);

  EXPECT_EQ(open("none", UD_ORG_BINARY, UD_ACC_READ, 55), CFI_FILE_NOT_FOUND);
}

TEST_F(ChannelsTest, ExistingFilesAreFoundWithoutRegardToCase) {
  // The request may differ in case from the name on disk in either direction: "SUB1" finds
  // "sub1.vei", and "vei" with type 50 finds "VEI.SEA".
  write_file("sub1.vei", "module");
  write_file("VEI.SEA", "list");
  int32_t channel = open("SUB1", UD_ORG_BINARY, UD_ACC_READ, 5);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(text_of(fullspec_), cwd() + "/sub1.vei");
  udClose(channel, 0);
  channel = open("vei", UD_ORG_TEXT, UD_ACC_READ, 50);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(text_of(fullspec_), cwd() + "/VEI.SEA");
  udClose(channel, 0);
  CMSG spec = make_spec("Sub1");
  EXPECT_EQ(udCheck(&spec, 5), 0);
  // New files get the name as given.
  channel = open("NEW", UD_ORG_TEXT, UD_ACC_NEW, 55);
  ASSERT_GE(channel, 0);
  udClose(channel, 0);
  EXPECT_TRUE(file_exists("NEW.ves"));
}

// The match without regard to case is the first name in sorted order, and it follows the
// directory's changes also when the directory had long been unchanged (its listing kept).
// (No name here is in lower case, which would be taken first.)
TEST_F(ChannelsTest, CaseMatchIsTheFirstInSortedOrderAndFollowsChanges) {
  write_file("sUB1.vei", "lower");
  write_file("Sub1.vei", "mixed");
  const timespec hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  const auto found = [this](const std::string& name) {
    const int32_t channel = open(name, UD_ORG_BINARY, UD_ACC_READ, 5);
    if (channel < 0) return std::string("missing");
    udClose(channel, 0);
    return text_of(fullspec_).substr(cwd().size() + 1);
  };
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(utimensat(AT_FDCWD, ".", hour_ago, 0), 0);
    EXPECT_EQ(found("SUB1"), "Sub1.vei");
    EXPECT_EQ(found("sUB1"), "sUB1.vei");
  }
  write_file("SUb1.vei", "upper");
  EXPECT_EQ(found("SUB1"), "SUb1.vei");
  ASSERT_EQ(utimensat(AT_FDCWD, ".", hour_ago, 0), 0);
  EXPECT_EQ(found("suB1"), "SUb1.vei");
  ASSERT_EQ(unlink("SUb1.vei"), 0);
  EXPECT_EQ(found("suB1"), "Sub1.vei");
  EXPECT_EQ(found("sub2"), "missing");
}

TEST_F(ChannelsTest, CreateNewRefusesAnExistingFile) {
  write_file("keep.ves", "old");
  // Both organisations are tried, and the old content must survive both refusals.
  EXPECT_EQ(open("keep", UD_ORG_TEXT, UD_ACC_NEW, 55), CFI_FILE_EXISTS);
  EXPECT_EQ(open("keep", UD_ORG_BINARY, UD_ACC_NEW, 55), CFI_FILE_EXISTS);
  EXPECT_EQ(read_file("keep.ves"), "old");
  // Discarding a new file removes it.
  const int32_t channel = open("fresh", UD_ORG_BINARY, UD_ACC_NEW, 55);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 3, "abc"), 3);
  // The second argument of udClose chooses the outcome: 0 keeps the file and 1 discards it.
  EXPECT_EQ(udClose(channel, 1), 0);
  EXPECT_FALSE(file_exists("fresh.ves"));
}

TEST_F(ChannelsTest, AppendingCreatesAMissingFileButNeverThroughALink) {
  const int32_t channel = open("log.txt", UD_ORG_TEXT, UD_ACC_APPEND);
  ASSERT_GE(channel, 0);
  // A successful text write returns 0, whereas a binary write returns the number of bytes.
  EXPECT_EQ(udWrite(channel, 3, "one"), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
  const int32_t again = open("log.txt", UD_ORG_TEXT, UD_ACC_APPEND);
  ASSERT_GE(again, 0);
  EXPECT_EQ(udWrite(again, 3, "two"), 0);
  EXPECT_EQ(udClose(again, 0), 0);
  EXPECT_EQ(read_file("log.txt"), "one\ntwo\n");

  // A dangling link must not make its target appear.
  ASSERT_EQ(symlink((cwd() + "/target.txt").c_str(), "dangling.txt"), 0);
  // The link itself counts as an existing file, although its target is missing.
  EXPECT_EQ(open("dangling.txt", UD_ORG_TEXT, UD_ACC_APPEND), CFI_FILE_EXISTS);
  EXPECT_FALSE(file_exists("target.txt"));
}

TEST_F(ChannelsTest, ReplacementTakesThePlaceOfTheOldFileOnlyWhenKept) {
  write_file("data.txt", "old");
  chmod("data.txt", 0640);
  int32_t channel = open("data", UD_ORG_TEXT, UD_ACC_REPLACE, 79);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 3, "new"), 0);
  EXPECT_EQ(read_file("data.txt"), "old");
  EXPECT_NE(list_names(cwd()), "data.txt tmp");  // the replacement beside it
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("data.txt"), "new\n");
  EXPECT_EQ(list_names(cwd()), "data.txt tmp");
  struct stat info;
  ASSERT_EQ(stat("data.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  channel = open("data", UD_ORG_BINARY, UD_ACC_REPLACE, 79);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 5, "other"), 5);
  EXPECT_EQ(udClose(channel, 1), 0);
  EXPECT_EQ(read_file("data.txt"), "new\n");
  EXPECT_EQ(list_names(cwd()), "data.txt tmp");

}

// A file that does not exist yet is written beside its name as a replacement is: the
// name appears only with the whole file, a discarded file never takes away what another
// run put under the name meanwhile, and a kept one goes over it.
TEST_F(ChannelsTest, ANewFileTakesItsNameOnlyWhenWholeAndNeverRemovesAnotherRunsFile) {
  int32_t channel = open("new.bin", UD_ORG_BINARY, UD_ACC_REPLACE);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 4, "ours"), 4);
  EXPECT_NE(access("new.bin", F_OK), 0);
  EXPECT_NE(list_names(cwd()), "tmp");  // the side file beside it
  write_file("new.bin", "theirs");
  EXPECT_EQ(udClose(channel, 1), 0);
  EXPECT_EQ(read_file("new.bin"), "theirs");
  EXPECT_EQ(list_names(cwd()), "new.bin tmp");

  ASSERT_EQ(unlink("new.bin"), 0);
  channel = open("new.bin", UD_ORG_BINARY, UD_ACC_REPLACE);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 4, "ours"), 4);
  write_file("new.bin", "theirs");
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("new.bin"), "ours");
  EXPECT_EQ(list_names(cwd()), "new.bin tmp");
}

// The side file is the user's alone while it is written. Kept, it has the old file's
// mode when the old file is the user's own, less the set-user-ID, set-group-ID and
// sticky bits; else the mode a new file gets under the umask.
TEST_F(ChannelsTest, AReplacementTakesOnlyTheModeOfTheUsersOwnFile) {
  const struct {
    const char* name;
    bool exists;
    bool other_user;
    mode_t old_mode;
    mode_t expected;
  } cases[] = {
      {"none.bin", false, false, 0, 0644},      {"own.bin", true, false, 0640, 0640},
      {"setid.bin", true, false, 06755, 0755},  {"sticky.bin", true, false, 01777, 0777},
      {"other.bin", true, true, 04666, 0644},   {"other_plain.bin", true, true, 0600, 0644},
  };
  const mode_t mask = umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_user && geteuid() != 0) continue;  // only root can give a file away
    if (c.exists) {
      write_file(c.name, "old");
      if (c.other_user) {
        ASSERT_EQ(chown(c.name, geteuid() + 4242, getegid()), 0);
      }
      ASSERT_EQ(chmod(c.name, c.old_mode), 0);
    }
    const int32_t channel = open(c.name, UD_ORG_BINARY, UD_ACC_REPLACE);
    ASSERT_GE(channel, 0);
    struct stat status {};
    ASSERT_EQ(fstat(udFcbTbl[channel]->fd, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(udClose(channel, 0), 0);
    ASSERT_EQ(stat(c.name, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.expected);
    EXPECT_EQ(status.st_uid, geteuid());
  }
  umask(mask);
}

// Written bytes may be held back by the layer: they still reach the file in order
// across many buffers' worth, reads and positions on the channel see them, and a
// failure to write them fails the close and discards the file.
TEST_F(ChannelsTest, HeldBackWritesReachTheFileInOrderAndTheirFailureDiscardsIt) {
  std::string expected;
  const int32_t channel = open("held.bin", UD_ORG_BINARY, UD_ACC_NEW);
  ASSERT_GE(channel, 0);
  // The sizes mix tiny pieces with ones above 64 KiB, so writes both gather in a buffer and exceed
  // it.
  for (int32_t piece : {3000, 70000, 1, 4096, 65535, 2, 90000, 4096}) {
    // The fill letter depends on the offset where the piece starts, so pieces that were swapped or
    // lost show up in the comparison.
    const std::string bytes(static_cast<size_t>(piece), static_cast<char>('a' + expected.size() % 23));
    ASSERT_EQ(udWrite(channel, piece, bytes.data()), piece);
    expected += bytes;
    // The position counts bytes already accepted, even if they have not reached the file yet.
    EXPECT_EQ(udNote(channel), static_cast<int32_t>(expected.size()));
  }
  // 3000 + 70000 + 1 is 73001, the first byte of the 4096-byte piece. The byte before it holds
  // another letter, so a position wrong by one towards the start is noticed.
  ASSERT_EQ(udSeekByte(channel, 73001), 0);
  char back[4];
  ASSERT_EQ(udRead(channel, 4, back), 4);
  EXPECT_EQ(std::string(back, 4), expected.substr(73001, 4));
  // The read moved the position, so without this seek the last three bytes would overwrite the
  // middle of the file.
  ASSERT_EQ(udSeekByte(channel, static_cast<int32_t>(expected.size())), 0);
  ASSERT_EQ(udWrite(channel, 3, "end"), 3);
  expected += "end";
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("held.bin"), expected);

  // The file system takes no more than 10000 bytes of one file.
  write_file("kept.bin", "old");
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered; the hard limit stays, which allows the old value to be
  // restored below.
  const rlimit small{10000, limit.rlim_max};
  // By default this signal ends the process when a write passes the limit. Ignored, the write
  // fails with an error that the layer can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t replacing = open("kept.bin", UD_ORG_BINARY, UD_ACC_REPLACE);
  ASSERT_GE(replacing, 0);
  const std::string bytes(4000, 'x');
  // Five writes make 20000 bytes, twice the limit, yet each reports success because the failure
  // need not show before the close.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(udWrite(replacing, 4000, bytes.data()), 4000);
  // The close has to report the failure, as it is the last chance for the caller to learn that the
  // bytes were lost.
  EXPECT_LT(udClose(replacing, 0), 0);
  // The limit and the signal apply to the whole test process, so they are put back before other
  // files are written.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(read_file("kept.bin"), "old");
  EXPECT_EQ(list_names(cwd()), "held.bin kept.bin tmp");
}

// A text replacement whose lines wait in the stream's buffer until the close: when they
// cannot be written then, the close fails as "disk full" and the old file stays.
TEST_F(ChannelsTest, ATextReplacementWhoseLastLinesCannotBeWrittenKeepsTheOldFile) {
  write_file("kept.txt", "old");
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  signal(SIGXFSZ, SIG_IGN);
  const rlimit small{100, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t channel = open("kept.txt", UD_ORG_TEXT, UD_ACC_REPLACE);
  ASSERT_GE(channel, 0);
  const std::string line(60, 'x');
  for (int i = 0; i < 4; ++i) EXPECT_EQ(udWrite(channel, 60, line.data()), 0);
  EXPECT_EQ(udClose(channel, 0), CFI_SYSTEM_ERROR);  // "File too large"
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(read_file("kept.txt"), "old");
  EXPECT_EQ(list_names(cwd()), "kept.txt tmp");
}

// A directory put in the old file's place while the replacement is written is never
// swapped out of its place: the replacement fails and leaves nothing behind.
TEST_F(ChannelsTest, ADirectoryInTheOldFilesPlaceRefusesTheReplacement) {
  write_file("data.txt", "old");
  const int32_t channel = open("data", UD_ORG_TEXT, UD_ACC_REPLACE, 79);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 3, "new"), 0);
  // The name changes from a file to a directory while the channel is open, so a check made only at
  // the open would not notice it.
  ASSERT_EQ(unlink("data.txt"), 0);
  ASSERT_EQ(mkdir("data.txt", 0700), 0);
  EXPECT_LT(udClose(channel, 0), 0);
  struct stat status {};
  ASSERT_EQ(lstat("data.txt", &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(list_names(cwd()), "data.txt tmp");
}

TEST_F(ChannelsTest, ScratchFilesLeaveNothingBehind) {
  int32_t channel = open("", UD_ORG_BINARY, UD_ACC_SCRATCH);
  ASSERT_GE(channel, 0);
  // The file has no name in the directory even while its channel is open.
  EXPECT_EQ(list_names(cwd() + "/tmp"), "");
  EXPECT_EQ(udWrite(channel, 4, "work"), 4);
  EXPECT_EQ(udSeek(channel, 0), 0);
  char buffer[8];
  // Eight bytes are asked for and four exist, so a short count is returned and not an error.
  EXPECT_EQ(udRead(channel, 8, buffer), 4);
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(list_names(cwd() + "/tmp"), "");
  // A named scratch file never replaces an existing one.
  write_file("busy", "keep");
  EXPECT_EQ(open("busy", UD_ORG_TEXT, UD_ACC_SCRATCH), CFI_FILE_EXISTS);
  EXPECT_EQ(read_file("busy"), "keep");
}

TEST_F(ChannelsTest, TextLines) {
  // n limits the characters returned, not the line consumed: "abcdef" with room for 4 gives "abcd"
  // and the next read starts at "xy". A CR is dropped only directly before the LF, also when the
  // line already fills the room. NUL bytes are kept, and a last line without LF still counts.
  struct Case {
    std::string bytes;
    int32_t n;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc\r\ndef\n", 3, {"abc", "def"}},
      {"abcdef\nxy\n", 4, {"abcd", "xy"}},
      {"last line", 20, {"last line"}},
      {std::string("a\0b\n", 4), 20, {std::string("a\0b", 3)}},
      {"\n\nx\n", 20, {"", "", "x"}},
      {"cr\rin\n", 20, {"cr\rin"}},
      {"", 20, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_lines(c.bytes, c.n), c.lines) << c.bytes;
  }
}

TEST_F(ChannelsTest, TextLinesAcrossTheStreamBuffer) {
  // Lines of every length around the caller's room, some ended by CR LF, run over many
  // stream buffers, so that lines and line ends fall across every buffer boundary.
  constexpr int32_t n = 40;
  std::string bytes;
  std::vector<std::string> expected;
  for (int32_t i = 0; bytes.size() < 5 * 4096; ++i) {
    // Lengths run from 0 to 43, from an empty line to three characters more than fit.
    std::string line(static_cast<size_t>(i % (n + 4)), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) line += '\r';
    bytes += line + '\n';
    // Cutting comes first. Forty letters and a CR make 41, so the cut removes the CR; 39 letters
    // and a CR make 40, so the CR is dropped as part of the line end.
    if (line.size() > static_cast<size_t>(n)) line.resize(n);
    else if (!line.empty() && line.back() == '\r') line.pop_back();
    expected.push_back(line);
  }
  EXPECT_EQ(read_lines(bytes, n), expected);
}

TEST_F(ChannelsTest, TextLinesAcrossTheChannelsReads) {
  // The channel reads its file 64 KiB at a time: a carriage return whose line feed comes
  // with the next read, a line that a read splits, and a long line passed over across one.
  constexpr size_t read_size = 64 * 1024;
  std::string bytes;
  std::vector<std::string> expected;
  auto add = [&](const std::string& line, const std::string& end, const std::string& kept) {
    bytes += line + end;
    expected.push_back(kept);
  };
  auto fill_to = [&](size_t offset) {
    while (bytes.size() < offset) {
      const std::string line(std::min<size_t>(offset - bytes.size() - 1, 30), 'f');
      add(line, "\n", line);
    }
  };
  fill_to(read_size - 3);
  add("xy", "\r\n", "xy");
  fill_to(2 * read_size - 10);
  add(std::string(25, 's'), "\n", std::string(25, 's'));
  fill_to(3 * read_size - 50);
  add(std::string(100, 'l'), "\r\n", std::string(40, 'l'));
  add("end", "", "end");
  EXPECT_EQ(read_lines(bytes, 40), expected);
}

TEST_F(ChannelsTest, ARunWithoutLineEndPastTheBoundIsNotText) {
  // Within the bound the rest of the line is passed over; past it the input is not text.
  const std::string long_line(UD_LINE_SKIP_MAX + 10, 'x');
  // Ten characters are returned and exactly UD_LINE_SKIP_MAX are passed over, the most that is
  // allowed.
  EXPECT_EQ(read_lines(long_line + "\nnext\n", 10), (std::vector<std::string>{"xxxxxxxxxx", "next"}));
  // One byte more than above, and no line end, so the skip passes its bound.
  write_file("zeros", std::string(UD_LINE_SKIP_MAX + 11, '\0'));
  const int32_t channel = open("zeros", UD_ORG_TEXT, UD_ACC_READ);
  ASSERT_GE(channel, 0);
  char buffer[10];
  EXPECT_EQ(udRead(channel, 10, buffer), CFI_NOT_TEXT);
  EXPECT_EQ(udClose(channel, 0), 0);
}

TEST_F(ChannelsTest, OnlyRegularFilesAreReadAndNoOpenWaits) {
  // A FIFO with no writer would hold a blocking open for ever.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  for (int32_t access : {UD_ACC_READ, UD_ACC_APPEND, UD_ACC_UPDATE}) {
    // A status must come back at once for each access mode; a blocking open would hang the test
    // here.
    EXPECT_EQ(open("pipe", UD_ORG_TEXT, access), CFI_BAD_FORMAT) << access;
  }
  EXPECT_EQ(open("/dev/zero", UD_ORG_TEXT, UD_ACC_READ), CFI_BAD_FORMAT);
  // Writing to a character device stays possible.
  const int32_t channel = open("/dev/null", UD_ORG_TEXT, UD_ACC_APPEND);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 2, "ok"), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
}

TEST_F(ChannelsTest, AReplacedLinkNeverTakesTheModeOfItsTarget) {
  write_file("target.txt", "old");
  chmod("target.txt", 0666);
  ASSERT_EQ(symlink("target.txt", "link.txt"), 0);
  // With this mask a newly made file gets 0666 without 022, which is 0644. That differs from the
  // target's 0666, so the check on the mode can tell where it came from.
  const mode_t mask = umask(022);
  const int32_t channel = open("link.txt", UD_ORG_TEXT, UD_ACC_REPLACE);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 3, "new"), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
  // The mask belongs to the process, so it is restored before the checks, which may end the test
  // early.
  umask(mask);
  struct stat status {};
  // lstat looks at the name itself: the link has become a regular file and its old target is
  // untouched.
  ASSERT_EQ(lstat("link.txt", &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(read_file("link.txt"), "new\n");
  EXPECT_EQ(read_file("target.txt"), "old");
}

TEST_F(ChannelsTest, WritingTextLines) {
  const int32_t channel = open("out.txt", UD_ORG_TEXT, UD_ACC_NEW);
  ASSERT_GE(channel, 0);
  // The NUL inside the text is left out, so five bytes give "abcd" and a line end.
  EXPECT_EQ(udWrite(channel, 5, "ab\0cd"), 0);
  // A length of -1 writes a form feed and a line end, while 0 writes an empty line.
  EXPECT_EQ(udWrite(channel, -1, ""), 0);
  EXPECT_EQ(udWrite(channel, 0, ""), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("out.txt"), std::string("abcd\n\f\n\n"));
}

// Lines read ahead of the caller are given back when the channel writes or tells its
// position, and written lines reach the file before the next read.
TEST_F(ChannelsTest, TextReadsWritesAndPositionsInterleave) {
  write_file("mixed.txt", "one\ntwo\nthree\n");
  const int32_t channel = open("mixed.txt", UD_ORG_TEXT, UD_ACC_UPDATE);
  ASSERT_GE(channel, 0);
  char buffer[20];
  auto line = [&] {
    const int32_t got = udRead(channel, 20, buffer);
    return got < 0 ? std::to_string(got) : std::string(buffer, static_cast<size_t>(got));
  };
  EXPECT_EQ(line(), "one");
  EXPECT_EQ(udNote(channel), 4);
  EXPECT_EQ(udWrite(channel, 3, "TWO"), 0);
  EXPECT_EQ(udNote(channel), 8);
  EXPECT_EQ(line(), "three");
  EXPECT_EQ(line(), std::to_string(CFI_END_OF_FILE));
  EXPECT_EQ(udWrite(channel, 4, "four"), 0);
  EXPECT_EQ(udSeek(channel, 4), 0);
  EXPECT_EQ(line(), "TWO");
  EXPECT_EQ(udNote(channel), 8);
  EXPECT_EQ(line(), "three");
  EXPECT_EQ(line(), "four");
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("mixed.txt"), "one\nTWO\nthree\nfour\n");
}

// A channel on standard input shares the stream: what it does not take stays there.
TEST_F(ChannelsTest, StandardInputKeepsWhatTheChannelDoesNotTake) {
  write_file("input.txt", "first\r\nsecond\n");
  ASSERT_NE(std::freopen("input.txt", "r", stdin), nullptr);
  const int32_t channel = open("<0", UD_ORG_TEXT, UD_ACC_READ);
  ASSERT_GE(channel, 0);
  char buffer[20];
  EXPECT_EQ(udRead(channel, 20, buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "first");
  EXPECT_EQ(udNote(channel), 7);
  EXPECT_EQ(udClose(channel, 0), 0);
  char rest[20];
  ASSERT_NE(std::fgets(rest, sizeof rest, stdin), nullptr);
  EXPECT_STREQ(rest, "second\n");
}

TEST_F(ChannelsTest, LengthPrefixedRecords) {
  int32_t channel = open("rec.dat", UD_ORG_RECORDS, UD_ACC_NEW);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 10, "0123456789"), 0);
  EXPECT_EQ(udWrite(channel, 0, ""), 0);
  EXPECT_EQ(udWrite(channel, 2, "xy"), 0);
  // The prefix is four decimal digits, so 9999 is the longest record it can express. The refused
  // write leaves nothing in the file.
  EXPECT_EQ(udWrite(channel, 10000, ""), CFI_BAD_PARAMETER);
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(read_file("rec.dat"),
            "00100123456789"
            "0000"
            "0002xy");

  channel = open("rec.dat", UD_ORG_RECORDS, UD_ACC_READ);
  ASSERT_GE(channel, 0);
  char buffer[16] = {};
  // Only four of the ten bytes fit. The rest of the record is skipped, so the next read starts at
  // the following prefix and not at "4567".
  EXPECT_EQ(udRead(channel, 4, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(udRead(channel, 16, buffer), 0);  // the empty record
  EXPECT_EQ(udRead(channel, 16, buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  EXPECT_EQ(udRead(channel, 16, buffer), CFI_END_OF_FILE);
  udClose(channel, 0);

  // A negative record length (a header last filled for text) means length-prefixed
  // records in reading as in writing, never a read without bound.
  CMSG spec = make_spec("rec.dat");
  header_ = udHdr{};
  // The header is passed to udOpen directly, because the fixture's open() would clear this value.
  header_.record_length = -1;
  channel = udOpen(&spec, mode_of(UD_ORG_RECORDS, UD_ACC_READ) | UD_MODE_NO_HEADER, 0, &header_, nullptr);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udRead(channel, 4, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(udRead(channel, 16, buffer), 0);
  udClose(channel, 0);

  // The third character of the prefix is not a digit. The next file ends in the middle of its
  // prefix. Both are format errors, not the end of the file.
  write_file("bad.dat", std::string("12a4abcd"));
  channel = open("bad.dat", UD_ORG_RECORDS, UD_ACC_READ);
  EXPECT_EQ(udRead(channel, 16, buffer), CFI_BAD_FORMAT);
  udClose(channel, 0);
  write_file("short.dat", "00");
  channel = open("short.dat", UD_ORG_RECORDS, UD_ACC_READ);
  EXPECT_EQ(udRead(channel, 16, buffer), CFI_BAD_FORMAT);
  udClose(channel, 0);
}

TEST_F(ChannelsTest, FixedLengthRecordsAndPositions) {
  CMSG spec = make_spec("fixed.dat");
  udHdr header{};
  // A positive record length given at the open selects fixed records without prefixes.
  header.record_length = 4;
  int32_t channel = udOpen(&spec, mode_of(UD_ORG_RECORDS, UD_ACC_NEW), 0, &header, nullptr);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(header.record_length, 4);
  EXPECT_EQ(udWrite(channel, 4, "aaaa"), 0);
  EXPECT_EQ(udWrite(channel, 2, "bb"), 0);  // padded with zero bytes
  // For fixed records the position counts records, not bytes: 2 after two writes. Seeking to 1
  // therefore reaches the second record.
  EXPECT_EQ(udNote(channel), 2);
  EXPECT_EQ(udSeek(channel, 1), 0);
  char buffer[8] = {};
  // The room is 8, but a read never runs past the record, so 4 bytes come back.
  EXPECT_EQ(udRead(channel, 8, buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), std::string("bb\0\0", 4));
  EXPECT_EQ(udRead(channel, 8, buffer), CFI_END_OF_FILE);
  udClose(channel, 0);

  channel = open("bin", UD_ORG_BINARY, UD_ACC_NEW);
  const std::string bytes(1200, 'z');
  EXPECT_EQ(udWrite(channel, 1200, bytes.data()), 1200);
  // Binary positions set by udSeek fall on block starts: 1000 is rounded down to 512, and the
  // position reached is returned.
  EXPECT_EQ(udSeek(channel, 1000), 512);
  EXPECT_EQ(udNote(channel), 512);
  EXPECT_EQ(udSeek(channel, -1), CFI_BAD_PARAMETER);
  udClose(channel, 0);
}

TEST_F(ChannelsTest, StandardStreamsStayOpen) {
  testing::internal::CaptureStdout();
  // The name "<1" stands for standard output, as "<0" does for standard input further down.
  const int32_t channel = open("<1", UD_ORG_TEXT, UD_ACC_APPEND);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(header_.record_length, -1);
  // There is no file behind the stream, so no full name is returned.
  EXPECT_EQ(fullspec_.length, 0);
  EXPECT_EQ(udWrite(channel, 5, "hello"), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  // fcntl returns -1 for a closed descriptor, so this shows that closing the channel left the
  // stream open.
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
  EXPECT_NE(fcntl(STDERR_FILENO, F_GETFD), -1);
}

TEST_F(ChannelsTest, RefusedOpens) {
  // Named with the extension of type 55, so each open finds the directory. The status depends on
  // the access: reading reports no read access, replacing and updating no write access.
  mkdir("dir.ves", 0700);
  EXPECT_EQ(open("dir", UD_ORG_BINARY, UD_ACC_READ, 55), CFI_NO_READ_ACCESS);
  EXPECT_EQ(open("dir", UD_ORG_TEXT, UD_ACC_READ, 55), CFI_NO_READ_ACCESS);
  EXPECT_EQ(open("dir", UD_ORG_TEXT, UD_ACC_REPLACE, 55), CFI_NO_WRITE_ACCESS);
  EXPECT_EQ(open("dir", UD_ORG_BINARY, UD_ACC_UPDATE, 55), CFI_NO_WRITE_ACCESS);
  // The refused replacement must not leave a temporary file beside the directory.
  EXPECT_EQ(list_names(cwd()), "dir.ves tmp");
  // Values outside the known organisations and access codes are refused, and so is a valid pair
  // that does not go together, printing in binary.
  EXPECT_EQ(open("x", 5, UD_ACC_READ), CFI_BAD_PARAMETER);
  EXPECT_EQ(open("x", UD_ORG_TEXT, 8), CFI_BAD_PARAMETER);
  EXPECT_EQ(open("x", UD_ORG_BINARY, UD_ACC_PRINT), CFI_BAD_PARAMETER);
  EXPECT_EQ(open("a b", UD_ORG_TEXT, UD_ACC_NEW), CFI_INVALID_NAME);
  // Files of 2 GiB or more do not fit the layer's 32-bit sizes.
  const int fd = ::open("huge", O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extends the file to 2^31 bytes without writing data; this is one more than a 32-bit signed
  // size can hold.
  ASSERT_EQ(ftruncate(fd, off_t{1} << 31), 0);
  close(fd);
  EXPECT_EQ(open("huge", UD_ORG_BINARY, UD_ACC_READ), CFI_PARAMETER_TOO_BIG);
  // No channel is left behind by a failed open.
  std::vector<int32_t> channels;
  // Standard input can be opened repeatedly, which fills the table without creating files. If an
  // earlier failed open had kept a channel, the table would be full too soon and the last result
  // would be a status.
  for (int i = 0; i < UD_CHANNEL_COUNT; ++i) channels.push_back(open("<0", UD_ORG_TEXT, UD_ACC_READ));
  EXPECT_EQ(channels.back(), UD_CHANNEL_COUNT - 1);
  EXPECT_EQ(open("<0", UD_ORG_TEXT, UD_ACC_READ), CFI_TOO_MANY_FILES);
  for (int32_t channel : channels) udClose(channel, 0);
  // A channel already closed and a number just past the table get the same status.
  EXPECT_EQ(udClose(0, 0), CFI_NOT_OPEN);
  EXPECT_EQ(udClose(UD_CHANNEL_COUNT, 0), CFI_NOT_OPEN);
  char buffer[4];
  EXPECT_EQ(udRead(3, 4, buffer), CFI_NOT_OPEN);
}

TEST_F(ChannelsTest, PermissionDenied) {
  // The superuser passes permission checks, so the refusals below would not occur.
  if (geteuid() == 0) GTEST_SKIP() << "root is never refused";
  write_file("locked", "x");
  chmod("locked", 0);
  EXPECT_EQ(open("locked", UD_ORG_TEXT, UD_ACC_READ), CFI_NO_READ_ACCESS);
  EXPECT_EQ(open("locked", UD_ORG_TEXT, UD_ACC_REPLACE), CFI_NO_WRITE_ACCESS);
  // Deleting from a directory without write permission leaves the file as it was.
  mkdir("ro", 0700);
  write_file("ro/f", "x");
  // The file is read-only as well, so a delete that changed its mode first and then failed would
  // be noticed.
  chmod("ro/f", 0444);
  chmod("ro", 0500);
  CMSG spec = make_spec("ro/f");
  EXPECT_EQ(udDelete(&spec, 0), CFI_NO_WRITE_ACCESS);
  struct stat info;
  ASSERT_EQ(stat("ro/f", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  // Without write permission on the directory its file could not be removed afterwards.
  chmod("ro", 0700);
}

TEST_F(ChannelsTest, ErrnoMapping) {
  struct Case {
    int error;
    int32_t status;
  } cases[] = {
      {ENOENT, -1},  {ENOMEM, -122}, {EEXIST, -4}, {ENOTDIR, -21}, {ENOSPC, -120},
      {EACCES, -10}, {EPERM, -10},   {EROFS, -10}, {EFBIG, -59},   {EBUSY, -59},
  };
  for (const Case& c : cases) {
    errno = c.error;
    EXPECT_EQ(udSysErr(-1), c.status) << c.error;
  }
  EXPECT_EQ(udSysErr(7), 7);
  // A size limit is told as what it is, not as a full disk.
  ASSERT_EQ(catcher_.notes().size(), 2u);
  EXPECT_EQ(catcher_.notes()[0], "CFI -59 - system error " + std::to_string(EFBIG));
  EXPECT_EQ(catcher_.notes()[1], "CFI -59 - system error " + std::to_string(EBUSY));
  CMSG text;
  udGetErr(&text);
  EXPECT_EQ(text_of(text), std::strerror(EBUSY));
  UD__reset_module();
  udGetErr(&text);
  EXPECT_EQ(text_of(text), "unknown error");
}

TEST_F(ChannelsTest, ExistenceAndDeletion) {
  write_file("prog.ves", "x");
  write_file("prog", "y");
  mkdir("empty", 0700);
  mkdir("full", 0700);
  write_file("full/f", "z");
  symlink("nowhere", "dangling");
  struct Case {
    const char* name;
    int32_t type;
    int32_t status;
  } checks[] = {
      {"prog", 55, 0},   {"none", 55, -1}, {"nodir/x", 0, -42},
      {"*.ves", 55, -5}, {"a b", 0, -5},   {"dangling", 0, -1},
  };
  // A missing file gives -1, but a missing directory on the way to it gives -42. Wildcards and
  // blanks make the name invalid, and a dangling link counts as missing.
  for (const Case& c : checks) {
    CMSG spec = make_spec(c.name);
    EXPECT_EQ(udCheck(&spec, c.type), c.status) << c.name;
  }
  CMSG prog = make_spec("prog");
  // The name with the extension is deleted first. Only when it is gone does the second call reach
  // the plain "prog", and the third finds nothing.
  EXPECT_EQ(udDelete(&prog, 55), 0);
  EXPECT_FALSE(file_exists("prog.ves"));
  EXPECT_EQ(udDelete(&prog, 55), 0);  // then the name as given
  EXPECT_FALSE(file_exists("prog"));
  EXPECT_EQ(udDelete(&prog, 55), CFI_FILE_NOT_FOUND);
  CMSG empty = make_spec("empty");
  EXPECT_EQ(udDelete(&empty, 0), 0);
  CMSG full = make_spec("full");
  // An empty directory can be deleted like a file, but one with content is refused and stays
  // complete.
  EXPECT_EQ(udDelete(&full, 0), CFI_SYSTEM_ERROR);
  EXPECT_TRUE(file_exists("full/f"));
  EXPECT_EQ(udPurge(&full, 0), 0);
}

TEST_F(ChannelsTest, DaysAndTimesOfFiles) {
  const auto local = posix::posix__make_time;
  // Day 3 is 1 January 1970 in local time, so 1960 lies 3653 days earlier and gives a negative
  // number. The time counts tenths of a minute, rounded down: 59 seconds give 9, 12:30 gives 7500
  // and 23:59:59 gives 14399.
  struct Case {
    time_t time;
    int32_t day;
    int32_t tenths;
  } cases[] = {
      {local(1970, 1, 1, 0, 0, 59), 3, 9},
      {local(1960, 1, 1, 12, 30, 0), 3 - 3653, 7500},
      {local(2100, 3, 1, 23, 59, 59), 3 + 47541, 14399},
  };
  for (const Case& c : cases) {
    CFI_day_time pair{};
    udTimeToDate(c.time, &pair);
    EXPECT_EQ(pair.day, c.day);
    EXPECT_EQ(pair.time, c.tenths);
  }
}

class PrintTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    // A stub print command that records its arguments, one a line.
    mkdir("bin", 0700);
    const std::string args = cwd() + "/args";
    // The script empties args, then adds each argument as a line and remembers the last, which is
    // the file to print. It copies that file before exiting, as the layer may remove it
    // afterwards. LP_EXIT sets the exit code, 0 by default.
    write_file("bin/lp", "#!/bin/sh\n: > '" + args + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                             args + "'; last=$a; done\ncat \"$last\" > '" + cwd() +
                             "/printed'\nexit ${LP_EXIT:-0}\n");
    chmod("bin/lp", 0700);
    const char* path = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may not survive the setenv below.
    saved_path_ = path ? path : "";
    // The old path stays behind the new directory, since the script itself needs cat.
    setenv("PATH", (cwd() + "/bin:" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    // PATH and LP_EXIT belong to the process and would otherwise reach later tests.
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("LP_EXIT");
    ChannelsTest::TearDown();
  }
  std::string saved_path_;
};

TEST_F(PrintTest, NamesWithShellCharactersStayOneArgument) {
  // A shell would expand $HOME and a format function would read %x, so the directory name survives
  // only if it is passed on unchanged.
  const std::string spool = cwd() + "/spool$HOME%x";
  mkdir(spool.c_str(), 0700);
  setenv("KORA_TMP_DIR", spool.c_str(), 1);
  // For print access the name is that of the printer.
  const int32_t channel = open("a$HOME", UD_ORG_TEXT, UD_ACC_PRINT);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udWrite(channel, 4, "page"), 0);
  EXPECT_EQ(udClose(channel, 0), 0);
  const std::string args = read_file("args");
  // "-d" and "a$HOME" with their line ends make ten characters; the path of the spool file
  // follows.
  ASSERT_EQ(args.substr(0, 10), "-d\na$HOME\n");
  EXPECT_EQ(args.substr(10, spool.size() + 1), spool + "/");
  // Three line ends mean three arguments: the option, the printer and the file.
  EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 3);
  EXPECT_EQ(read_file("printed"), "page\n");
  // After successful printing the spool file is removed.
  EXPECT_EQ(list_names(spool), "");
}

TEST_F(PrintTest, DefaultPrinterAndFailedPrinting) {
  int32_t channel = open("", UD_ORG_TEXT, UD_ACC_PRINT);
  ASSERT_GE(channel, 0);
  udClose(channel, 1);
  // The print file alone, no "-d" (whose letters a temporary directory's name may hold).
  const std::string args = read_file("args");
  EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << args;
  EXPECT_NE(args.substr(0, 3), "-d\n") << args;

  setenv("LP_EXIT", "3", 1);
  channel = open("", UD_ORG_TEXT, UD_ACC_PRINT);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(udClose(channel, 0), CFI_OPERATION_FAILED);
  EXPECT_NE(list_names(cwd() + "/tmp"), "");
  ASSERT_EQ(catcher_.notes().size(), 1u);
  EXPECT_NE(catcher_.notes()[0].find("failed"), std::string::npos);
}

}  // namespace
