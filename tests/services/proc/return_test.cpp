// Return strings between a child and its parent, and the family's remaining routines.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/mem/sm.h"
#include "proc_fixture.h"
#include "services/cfi/cfi.h"
#include "services/names/cfi_names.h"
#include "services/proc/proc.h"

namespace {

using ReturnTest = ProcTest;

// For example, process 4711 gives "spawn_4711.tmp" in the given directory.
std::string return_file(const std::string& dir, int32_t process_id) {
  return dir + "/spawn_" + std::to_string(process_id) + ".tmp";
}

// The record goes in holding "stale", so an empty text afterwards shows that fm2351_ cleared it.
// The status starts at 1 so that an answer never written is not taken for success.
int32_t fetch(int32_t process_id, std::string* text) {
  CMSG record = text_record("stale");
  int32_t status = 1;
  fm2351_(&process_id, &record, &status);
  *text = text_of(record);
  return status;
}

// Started by ReturnTest.ChildLeavesAStringForItsParent as the child: leaves
// PROC_TEST_RETURN for its parent and ends at once. Skipped in an ordinary run.
TEST(ReturnChild, LeavesTheString) {
  // The variable is still set here because this is a plain TEST. ProcTest::SetUp would unset it
  // and point KORA_TMP_DIR at a new directory, where the parent does not look.
  const char* text = std::getenv("PROC_TEST_RETURN");
  if (text == nullptr) GTEST_SKIP() << "runs only as the child of the return-string test";
  SM_init_module();
  const CMSG record = text_record(text);
  int32_t status = 1;
  fm2350_(&record, &status);
  // Ends the process without the rest of the test run, so the exit code depends on the status of
  // fm2350_ alone.
  _exit(status == 0 ? 0 : 1);
}

TEST_F(ReturnTest, ChildLeavesAStringForItsParent) {
  char self[PATH_MAX];
  // readlink adds no terminating zero; one byte is held back for the one stored below.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  add_argument("--gtest_filter=ReturnChild.LeavesTheString");
  add_argument("--gtest_brief=1");
  setenv("PROC_TEST_RETURN", " two  words ", 1);
  int32_t process_id = 0;
  int32_t exit_value = 0;
  // The test binary runs itself, with the filter choosing the single child test. No wait stands
  // between this start and the fetch, so the fetch has to cope with a child that is still running.
  ASSERT_EQ(start(203, self, &process_id, &exit_value), 0);
  unsetenv("PROC_TEST_RETURN");

  std::string text;
  EXPECT_EQ(fetch(process_id, &text), 0);
  EXPECT_EQ(text, " two  words ");
  // Fetching removes the file, which is why the second fetch below finds an empty string.
  EXPECT_NE(access(return_file(dir_.path(), process_id).c_str(), F_OK), 0);
  int32_t status = 1;
  fm2340_(&process_id, &exit_value, &status);
  EXPECT_EQ(exit_value, PROC_EXIT_SUCCESS);
  // Fetched once, the string is gone.
  EXPECT_EQ(fetch(process_id, &text), 0);
  EXPECT_EQ(text, "");
}

TEST_F(ReturnTest, StringFileOfThisProcess) {
  const CMSG record = text_record("ok");
  int32_t status = 1;
  fm2350_(&record, &status);
  ASSERT_EQ(status, 0);
  const std::string path = return_file(dir_.path(), static_cast<int32_t>(getpid()));
  // The file holds a four-byte count, low byte first, and then the text: 2 and "ok" make six
  // bytes. The size is given because the zeros would otherwise end the literal.
  EXPECT_EQ(read_file(path), std::string("\x02\x00\x00\x00ok", 6));
  // A second string replaces the first.
  const CMSG empty = text_record("");
  fm2350_(&empty, &status);
  ASSERT_EQ(status, 0);
  // An empty string still leaves a file, holding just the count 0.
  EXPECT_EQ(read_file(path), std::string(4, '\0'));
  unlink(path.c_str());
}

TEST_F(ReturnTest, BadStringFilesAndUnknownChildren) {
  std::string text;
  // Zero means all children when waiting or polling, but a string can be fetched only from one
  // particular child.
  EXPECT_EQ(fetch(0, &text), PROC_NO_SUCH_CHILD);
  EXPECT_EQ(text, "");
  EXPECT_EQ(fetch(999999, &text), PROC_NO_SUCH_CHILD);

  int32_t process_id = 0;
  int32_t exit_value = 0;
  ASSERT_EQ(start(3, helper(), &process_id, &exit_value), 0);
  EXPECT_EQ(fetch(process_id, &text), 0);  // it left none
  EXPECT_EQ(text, "");
  const std::string path = return_file(dir_.path(), process_id);
  // In turn: an empty file, a count cut off after two bytes, a count of 5 with two bytes of text,
  // a count of 133 (0x85) with all its text present, and a count with all bits set. The literal is
  // split before "ab" because both letters are hex digits and would be read as part of the escape.
  for (const std::string& bad : {std::string(), std::string("\x02\x00", 2),
                                 std::string("\x05\x00\x00\x00"
                                             "ab",
                                             6),
                                 std::string("\x85\x00\x00\x00", 4) + std::string(133, 'x'),
                                 std::string("\xff\xff\xff\xff"
                                             "x",
                                             5)}) {
    std::ofstream(path, std::ios::binary) << bad;
    EXPECT_EQ(fetch(process_id, &text), PROC_RETURN_NOT_READ) << bad.size();
    EXPECT_EQ(text, "");
    // A file that cannot be used is removed as well, not left for the next fetch.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

TEST_F(ReturnTest, PlatformRoutines) {
  int32_t status = 0;
  const int32_t job = 7;
  // The status goes in as 0, so the expected failure must have been written by the call.
  fm2342_(&job, &status);
  EXPECT_EQ(status, CFI_OPERATION_FAILED);
  fm2360_(&job, &status);
  EXPECT_EQ(status, 1);
  int32_t process_id = 0;
  fm2370_(&process_id, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(process_id, getpid());

  std::ofstream("present.job") << "x";
  struct Case {
    const char* name;
    int32_t status;
  } cases[] = {{"present.job", 0}, {"absent.job", 1}, {"nowhere/absent.job", CFI_DIRECTORY_NOT_FOUND}};
  // A missing file in an existing directory gives 1, while a missing directory has a status of its
  // own.
  for (const Case& c : cases) {
    const CMSG name = text_record(c.name);
    fm2361_(&name, &status);
    EXPECT_EQ(status, c.status) << c.name;
  }
  CMSG over_long = text_record(std::string(L_SPEC, 'a'));
  // Only the length is one too large; the text itself has L_SPEC characters, so the refusal has to
  // come from the length field.
  over_long.length = L_SPEC + 1;
  fm2361_(&over_long, &status);
  EXPECT_EQ(status, CFI_FILESPEC_TOO_LONG);
}

}  // namespace
