// Finding existing files whose names differ in case from the name asked for: the lower-case
// name before any search of the directory, and the kept directory listing, which follows
// this process's own changes and no longer trusts a directory whose times were set back.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/ud/ud.h"
#include "ud_fixture.h"

namespace {

constexpr int32_t MODULE_TYPE = 5;

// While it lives no descriptor can be opened, so the directory cannot be read again: only
// what is kept of it can answer. Status calls, renames and removals need no descriptor.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = dup(0);
    close(lowest_free);
    const rlimit none{static_cast<rlim_t>(lowest_free), saved_.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

class CaseMatchTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    start();
  }

  // The file a read of name as a module opens, relative to the working directory.
  std::string found(const std::string& name) {
    CMSG spec = make_spec(name);
    udHdr header{};
    CMSG full{};
    const int32_t channel = udOpen(&spec, UD_ORG_BINARY * 16 + UD_ACC_READ, MODULE_TYPE, &header, &full);
    if (channel < 0) return "missing";
    udClose(channel, 0);
    return text_of(full).substr(cwd().size() + 1);
  }

  static bool exists(const std::string& name) {
    CMSG spec = make_spec(name);
    return udCheck(&spec, MODULE_TYPE) == 0;
  }

  static void create(const std::string& name, int32_t access) {
    CMSG spec = make_spec(name);
    udHdr header{};
    const int32_t channel = udOpen(&spec, UD_ORG_BINARY * 16 + access, MODULE_TYPE, &header, nullptr);
    ASSERT_GE(channel, 0) << name;
    EXPECT_EQ(udWrite(channel, 3, "new"), 3);
    EXPECT_EQ(udClose(channel, 0), 0);
  }
};

// Where several names differ only in case and none is spelt as asked, the lower-case name
// is taken when it exists, else the first in sorted order.
TEST_F(CaseMatchTest, TheLowerCaseNameComesBeforeTheFirstInSortedOrder) {
  struct Case {
    std::vector<std::string> files;
    std::string asked;
    std::string taken;
  } cases[] = {
      {{"Measure.vei", "measure.vei"}, "MEASURE", "measure.vei"},
      {{"Measure.vei", "MEASURE.VEI"}, "MEASURE", "MEASURE.VEI"},
      {{"Measure.vei", "measure.vei"}, "Measure", "Measure.vei"},
      {{"Measure.vei", "measure.VEI"}, "mEASURE", "Measure.vei"},
      {{"Title.vei"}, "TITLE", "Title.vei"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = "d" + std::to_string(n++);
    mkdir(dir.c_str(), 0700);
    for (const std::string& file : c.files) write_file(dir + "/" + file, file);
    EXPECT_EQ(found(dir + "/" + c.asked), dir + "/" + c.taken) << c.asked;
  }
}

// A directory changed and its modification time then set back to what it was is read
// again: its status-change time tells the change.
TEST_F(CaseMatchTest, AModificationTimeSetBackHidesNoChange) {
  write_file("Sub1.vei", "first");
  const timespec hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ".", hour_ago, 0), 0);
  // Long enough for the listing to be kept for good, as in a directory left alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(found("SUB1"), "Sub1.vei");
  write_file("SUb1.vei", "second");
  ASSERT_EQ(utimensat(AT_FDCWD, ".", hour_ago, 0), 0);
  EXPECT_EQ(found("SUB1"), "SUb1.vei");
}

// Files this process creates, replaces, renames and removes are followed by the kept
// listing, which then answers without the directory being read again; a file someone
// else makes still has the directory read.
TEST_F(CaseMatchTest, OwnChangesKeepTheListingAndOthersChangesRenewIt) {
  write_file("Sub1.vei", "one");
  write_file("Old.vei", "old");
  ASSERT_TRUE(exists("SUB1"));
  create("Extra", UD_ACC_NEW);
  create("Extra", UD_ACC_REPLACE);
  CMSG from = make_spec("Sub1");
  CMSG to = make_spec("Moved");
  ASSERT_EQ(udRename(&from, MODULE_TYPE, &to), 0);
  CMSG old = make_spec("Old");
  ASSERT_EQ(udDelete(&old, MODULE_TYPE), 0);
  {
    const NoFreeDescriptors no_read;
    EXPECT_TRUE(exists("EXTRA"));
    EXPECT_TRUE(exists("MOVED"));
    EXPECT_FALSE(exists("SUB1"));
    EXPECT_FALSE(exists("OLD"));
  }
  EXPECT_EQ(read_file("Extra.vei"), "new");
  write_file("Foreign.vei", "theirs");
  EXPECT_TRUE(exists("FOREIGN"));
}

// A directory whose names are more than a listing may keep keeps what it has answered:
// a name asked again is answered without the directory being read, also after this
// process changed another name in it.
TEST_F(CaseMatchTest, ADirectoryTooLargeToKeepIsReadOncePerName) {
  mkdir("big", 0700);
  // 45,000 names of 200 bytes: more bytes than a kept listing holds.
  const std::string stem = "big/" + std::string(190, 'n');
  for (int k = 0; k < 45000; ++k) {
    const int fd = ::open((stem + std::to_string(100000 + k)).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  write_file("big/Sub1.vei", "one");
  EXPECT_EQ(found("big/SUB1"), "big/Sub1.vei");
  create("big/Other", UD_ACC_NEW);
  const NoFreeDescriptors no_read;
  EXPECT_TRUE(exists("big/SUB1"));
  EXPECT_FALSE(exists("big/SUB2"));
}

}  // namespace
