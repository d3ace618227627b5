// The listing device: line pieces, failed devices, the kinds that write nothing, named
// files, the temporary listing of the console kind, print files and the reports.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/listing_fixture.h"
#include "services/cfi/cfi.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"

namespace fs = std::filesystem;

namespace {

// Lines that reached the console list hook; a non-zero `refuse` makes the hook fail.
std::vector<std::string> console_lines;
int32_t refuse = 0;

// Refuses before it stores anything, so a failed line leaves console_lines as it was. The text is
// taken by its length and needs no terminator.
int32_t capture_line(int32_t length, const char* text) {
  if (refuse != 0) return refuse;
  console_lines.emplace_back(text, static_cast<size_t>(length));
  return 0;
}

// The status starts at -1, which is neither the 0 of a written line nor the 1 of a failed one, so
// a device that stores nothing is noticed.
int32_t write_line(const std::string& text) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t status = -1;
  list_device_write(text.data(), &length, &status);
  return status;
}

class ListDeviceTest : public ListingTest {
 protected:
  // The captured lines and the refusal are globals that outlive a test, so each test starts by
  // clearing them and putting the hook in place.
  void SetUp() override {
    ListingTest::SetUp();
    console_lines.clear();
    refuse = 0;
    UI_set_list_methods(UI_default_flush, capture_line);
  }

  // Selects and starts a device; the select status.
  static int32_t start(int32_t kind, const std::string& name = "", int32_t mode = LIST_MODE_NEW) {
    // A negative select status returns before the open. The status of the open itself is not
    // passed on; a device that did not open shows in the next write_line, which gives 1.
    const CMSG counted = make_spec(name);
    int32_t status = 0;
    list_device_select(&kind, &counted, &mode, &status);
    if (status < 0) return status;
    int32_t open_status = 0;
    list_device_open(&open_status);
    return status;
  }

  static std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(ListDeviceTest, LongLinesAreWrittenInTwoPiecesAtMost) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  };
  // A piece holds at most 132 characters and there are at most two: 200 gives 132 + 68, while 300
  // gives 132 + 132 and loses its last 36. An empty line is still one piece.
  const Case cases[] = {{0, {0}}, {132, {132}}, {200, {132, 68}}, {264, {132, 132}}, {300, {132, 132}}};
  ASSERT_EQ(start(LIST_KIND_CONSOLE), 0);
  for (const Case& c : cases) {
    console_lines.clear();
    std::string line;
    // The letters repeat every 26 and 132 is 5 * 26 + 2, so the second piece starts with 'c'.
    // Sending the first piece twice would not match.
    for (size_t i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    EXPECT_EQ(write_line(line), 0);
    ASSERT_EQ(console_lines.size(), c.pieces.size()) << c.length;
    size_t offset = 0;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(console_lines[i], line.substr(offset, c.pieces[i])) << c.length << " piece " << i;
      offset += c.pieces[i];
    }
  }
}

TEST_F(ListDeviceTest, WritesFailWhenNotOpenAndForEverAfterAFailedWrite) {
  EXPECT_EQ(write_line("before the open"), 1);
  ASSERT_EQ(start(LIST_KIND_CONSOLE), 0);
  refuse = 5;
  EXPECT_EQ(write_line("refused"), 1);
  EXPECT_EQ(list_device_record.state, LIST_STATE_FAILED);
  // The hook would accept lines again from here; it is the failed state of the device that still
  // turns them away.
  refuse = 0;
  EXPECT_EQ(write_line("after the failure"), 1);
  EXPECT_TRUE(console_lines.empty());
  // Starting the listing again revives it.
  int32_t status = 0;
  // Opening is enough to leave the failed state; the kind need not be selected again.
  list_device_open(&status);
  EXPECT_EQ(write_line("again"), 0);
}

TEST_F(ListDeviceTest, RemoteAndNullWriteNothingAnywhere) {
  for (int32_t kind : {LIST_KIND_REMOTE, LIST_KIND_NONE}) {
    // The mode would create the file for a file kind, so the empty directory below shows that
    // these kinds ignore the name. Their writes still count as successful.
    ASSERT_EQ(start(kind, "ignored.lis", LIST_MODE_NEW_OR_APPEND), 0);
    EXPECT_EQ(write_line("nowhere"), 0) << kind;
    list_device_close();
  }
  EXPECT_TRUE(console_lines.empty());
  EXPECT_TRUE(names_in(dir_.path()).empty());
}

TEST_F(ListDeviceTest, NamedFileIsCreatedOrAppendedTo) {
  ASSERT_EQ(start(LIST_KIND_FILE, "new.lis", LIST_MODE_NEW_OR_APPEND), 0);
  EXPECT_EQ(write_line("first"), 0);
  write_file(dir_.file("old.lis"), "kept\n");
  // Selected while new.lis is still the device, with no close between: the first listing must keep
  // its line all the same.
  ASSERT_EQ(start(LIST_KIND_FILE, "old.lis", LIST_MODE_NEW_OR_APPEND), 0);
  EXPECT_EQ(write_line("appended"), 0);
  EXPECT_EQ(write_line(""), 0);
  list_device_close();
  const int32_t none = LIST_KIND_NONE;
  const CMSG empty = make_spec("");
  const int32_t mode = LIST_MODE_APPEND;
  int32_t status = 0;
  list_device_select(&none, &empty, &mode, &status);
  EXPECT_EQ(read_file(dir_.file("new.lis")), "first\n");
  EXPECT_EQ(read_file(dir_.file("old.lis")), "kept\nappended\n\n");
  EXPECT_TRUE(console_lines.empty());
}

// Ends the device as the driver does at the end of a run.
void close_device() {
  const int32_t none = LIST_KIND_NONE;
  const CMSG empty = make_spec("");
  const int32_t mode = LIST_MODE_APPEND;
  int32_t status = 0;
  list_device_select(&none, &empty, &mode, &status);
}

TEST_F(ListDeviceTest, ANewListingIsAppendedToSoThatAnotherWriterKeepsItsLines) {
  // Another run that found the file and appends to it while this one writes.
  ASSERT_EQ(start(LIST_KIND_FILE, "shared.lis", LIST_MODE_NEW_OR_APPEND), 0);
  EXPECT_EQ(write_line("mine 1"), 0);
  // Both "mine 1" and "theirs" take 7 bytes with their line ends. A device writing at an offset of
  // its own would put "mine 2" at 7, exactly over the other writer's line.
  const int other = open(dir_.file("shared.lis").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(write(other, "theirs\n", 7), 7);
  close(other);
  EXPECT_EQ(write_line("mine 2"), 0);
  close_device();
  EXPECT_EQ(read_file(dir_.file("shared.lis")), "mine 1\ntheirs\nmine 2\n");
}

TEST_F(ListDeviceTest, ANewListingKeepsWhatWasWrittenWhenAWriteFails) {
  ASSERT_EQ(start(LIST_KIND_FILE, "new.lis", LIST_MODE_NEW_OR_APPEND), 0);
  // With its line end each line takes 100 bytes, so the file holds 2000 when the limit is set.
  const std::string line(99, 'w');
  std::string written;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(write_line(line), 0);
    written += line + "\n";
  }
  // A file size limit at what the file holds: the next line meets it (the limit leaves
  // room for the captured error stream).
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default this signal ends the process. Ignored, it lets the write return the error that the
  // device has to report.
  const sighandler_t previous_action = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard one stays as it was, because an ordinary process
  // could not raise it again afterwards.
  const rlimit limit{written.size(), previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_line("over the limit"), 1);
  close_device();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previous_action);
  EXPECT_NE(errors.find("Listing device write error\nFile too large\n"), std::string::npos) << errors;
  EXPECT_EQ(read_file(dir_.file("new.lis")), written);
}

TEST_F(ListDeviceTest, ListingFilesItCreatesAreReadableByTheirUserOnly) {
  // With this mask a file created in the usual way would be readable by everyone, so owner-only
  // permissions must come from the device itself.
  const mode_t previous_mask = umask(022);
  for (const int32_t kind : {LIST_KIND_FILE, LIST_KIND_CONSOLE_FILE, LIST_KIND_LOG}) {
    const std::string name = "created" + std::to_string(kind) + ".lis";
    ASSERT_EQ(start(kind, name, LIST_MODE_NEW_OR_APPEND), 0) << kind;
    EXPECT_EQ(fs::status(dir_.file(name)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << kind;
  }
  // umask returns the mask it replaces, so this one call restores the old mask and checks that the
  // device left 022 in force.
  EXPECT_EQ(umask(previous_mask), 022);
}

TEST_F(ListDeviceTest, NamedFileFailuresLeaveTheDeviceClosed) {
  write_file(dir_.file("taken.lis"), "other\n");
  // LIST_MODE_NEW refuses a file that exists, and the last line of the test checks that its
  // content was not touched.
  EXPECT_EQ(start(LIST_KIND_FILE, "taken.lis", LIST_MODE_NEW), CFI_FILE_EXISTS);
  EXPECT_EQ(start(LIST_KIND_FILE, "missing/dir.lis", LIST_MODE_NEW_OR_APPEND) < 0, true);
  EXPECT_EQ(write_line("lost"), 1);
  EXPECT_EQ(read_file(dir_.file("taken.lis")), "other\n");
}

TEST_F(ListDeviceTest, LogKindAppendsUntilAnotherKindIsSelected) {
  write_file(dir_.file("run.log"), "old\n");
  // The mode here is the default LIST_MODE_NEW, which a named file would answer with
  // CFI_FILE_EXISTS; the log kind appends whatever the mode says.
  ASSERT_EQ(start(LIST_KIND_LOG, "run.log"), 0);
  EXPECT_EQ(write_line("logged"), 0);
  ASSERT_EQ(start(LIST_KIND_NONE), 0);
  EXPECT_EQ(list_device_record.channel, -1);
  EXPECT_EQ(write_line("dropped"), 0);
  EXPECT_EQ(read_file(dir_.file("run.log")), "old\nlogged\n");
  EXPECT_TRUE(console_lines.empty());
}

TEST_F(ListDeviceTest, ConsoleAndFileKindWritesBoth) {
  ASSERT_EQ(start(LIST_KIND_CONSOLE_FILE, "both.lis"), 0);
  EXPECT_EQ(write_line("twice"), 0);
  const int32_t none = LIST_KIND_NONE;
  const CMSG empty = make_spec("");
  const int32_t mode = LIST_MODE_APPEND;
  int32_t status = 0;
  list_device_select(&none, &empty, &mode, &status);
  EXPECT_EQ(console_lines, std::vector<std::string>{"twice"});
  EXPECT_EQ(read_file(dir_.file("both.lis")), "twice\n");
}

// The console kind through the driver's wrappers.
class TemporaryListingTest : public ListDeviceTest {
 protected:
  void SetUp() override {
    ListDeviceTest::SetUp();
    // Must follow the base set-up, which installs the capturing hook. These tests look for the
    // typed listing on standard output, not in console_lines.
    UI__reset_methods();
    std::memset(name_, ' ', sizeof name_);
  }

  int32_t open() {
    int32_t status = 1;
    // The name field has a fixed width, is filled with blanks and has no terminator, so its width
    // goes along as the last argument.
    vant_open_listing(&kind_, name_, &status, LIST_NAME_FIELD);
    return status;
  }

  std::string close_and_capture() {
    ::testing::internal::CaptureStdout();
    int32_t status = 0;
    vant_close_listing(&kind_, name_, &status, LIST_NAME_FIELD);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  std::string name() const {
    std::string text(name_, sizeof name_);
    // For a field of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the result is
    // the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  const int32_t kind_ = LIST_KIND_CONSOLE;
  char name_[LIST_NAME_FIELD];
};

TEST_F(TemporaryListingTest, ListingIsTypedAtTheEndAndItsFileRemoved) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(open(), 0);
  // While the run lasts the console kind is really a file device, so nothing reaches standard
  // output before the close.
  EXPECT_EQ(list_device, LIST_KIND_FILE);
  EXPECT_EQ(write_line("one"), 0);
  EXPECT_EQ(write_line(""), 0);
  EXPECT_EQ(write_line(std::string(140, 'x')), 0);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(name().empty());
  EXPECT_EQ(fs::status(dir_.file(name())).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Each piece is typed after one blank, the empty line comes out as two blanks, and the 140
  // characters come as 132 and 8.
  EXPECT_EQ(close_and_capture(),
            " one\n  \n " + std::string(132, 'x') + "\n " + std::string(8, 'x') + "\n");
  EXPECT_TRUE(names_in(dir_.path()).empty());
}

TEST_F(TemporaryListingTest, TakenNameIsNeverAppendedTo) {
  // The name the next unique name will be, taken by another run's listing.
  UD__set_unique_state(0xBEEF, 0);
  CMSG unique;
  int32_t status = 0;
  fm1811_(&unique, &status);
  const std::string taken(unique.text, static_cast<size_t>(unique.length));
  write_file(dir_.file(taken), "another run\n");
  // The same state gives the same unique name again. The first call found out the name, the file
  // now occupies it, and the listing is made to try it first.
  UD__set_unique_state(0xBEEF, 0);

  ASSERT_EQ(open(), 0);
  EXPECT_NE(name(), taken);
  EXPECT_EQ(write_line("mine"), 0);
  EXPECT_EQ(close_and_capture(), " mine\n");
  EXPECT_EQ(read_file(dir_.file(taken)), "another run\n");
}

TEST_F(TemporaryListingTest, FailedOpenLeavesNoNameToTypeOrDelete) {
  // Every channel taken: the temporary listing cannot be created.
  const int32_t access = 2;
  const int32_t type = 0;
  // Channels are taken until fm1010_ gives a negative one, so the test need not know how many
  // there are.
  for (int32_t i = 0, channel = 0; channel >= 0; ++i) {
    const CMSG taken = make_spec("busy" + std::to_string(i));
    fm1010_(&taken, &access, &type, &channel);
  }
  EXPECT_EQ(open(), CFI_TOO_MANY_FILES);
  // The name must stay blank: the close types and removes the file named here, and there is none.
  EXPECT_TRUE(name().empty());
  EXPECT_EQ(close_and_capture(), "");
}

TEST_F(ListDeviceTest, AFailedWriteIsToldAtTheLineThatMeetsIt) {
  // Each line reaches the file at once: a full file system shows at the first line, not
  // when the listing is closed at the end of the run.
  ASSERT_EQ(start(LIST_KIND_FILE, "/dev/full", LIST_MODE_APPEND), 0);
  ::testing::internal::CaptureStderr();
  // /dev/full can be opened like any file but fails every write for lack of space, so the start
  // succeeds and this line is the first to meet the error.
  EXPECT_EQ(write_line("first"), 1);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Listing device write error\nDisk full"), std::string::npos) << errors;
  EXPECT_EQ(list_device_record.state, LIST_STATE_FAILED);
}

TEST_F(ListDeviceTest, PrintFileThatCannotBeOpenedFailsTheListingVisibly) {
  // The print file is meant to go to this directory, and as it does not exist the open fails. The
  // listing must then say so at once and refuse lines.
  setenv("KORA_TMP_DIR", dir_.file("no such directory").c_str(), 1);
  char name[LIST_NAME_FIELD];
  std::memset(name, ' ', sizeof name);
  const int32_t kind = LIST_KIND_PRINTER;
  int32_t status = 0;
  ::testing::internal::CaptureStderr();
  vant_open_listing(&kind, name, &status, LIST_NAME_FIELD);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(status, 0);
  EXPECT_NE(errors.find("Listing device not opened\n"), std::string::npos) << errors;
  EXPECT_EQ(write_line("lost"), 1);
}

TEST_F(ListDeviceTest, ACloseErrorNamesTheFileItIsAbout) {
  const CMSG file = make_spec("/home/user/out.lis");
  ::testing::internal::CaptureStderr();
  // Status 0 is not an error and must print nothing; the expected text comes from the second call
  // alone.
  LIST__report_close_error(0, &file);
  LIST__report_close_error(CFI_DISK_FULL, &file);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Listing device close error\n/home/user/out.lis: Disk full\n");
}

TEST_F(ListDeviceTest, ReportsShowOnlyNegativeStatusesWithTheirText) {
  const std::string message = "Listing device write error";
  const int32_t good = 0;
  const int32_t missing = CFI_FILE_NOT_FOUND;
  const int32_t no_text = -999;
  ::testing::internal::CaptureStderr();
  koerr(message.data(), &good, static_cast<int32_t>(message.size()));
  koerr(message.data(), &missing, static_cast<int32_t>(message.size()));
  // The last two calls share the second half of the expected text: -999 has no text of its own, so
  // only the message comes from the first, and only "File not found" from the second, whose
  // message is empty.
  koerr_text(message.data(), &no_text, static_cast<int32_t>(message.size()));
  koerr_text("", &missing, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            message + "\nFile not found\n" + message + "\nFile not found\n");
}

}  // namespace
