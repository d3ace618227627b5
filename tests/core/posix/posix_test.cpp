/*
 * Checks the calls of namespace posix against what the system's own functions report for the same
 * file, host or moment. The file tests run in a temporary directory that the fixture creates
 * before each test and deletes afterwards, so they share no files. Modes are expected in a reduced
 * form: a type code for directories and regular files only, plus the permission bits. The tests of
 * host name, user name and time need no directory and take their expected values from the running
 * system.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/posix/posix.h"

namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "posix_test_XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer, and
    // the directory's name is known only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string make_file(const std::string& name, const std::string& content, mode_t mode) {
    const std::string path = (dir_ / name).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    // Set separately because the creation mode is reduced by the process's umask; chmod gives
    // exactly the mode asked for.
    chmod(path.c_str(), mode);
    return path;
  }

  fs::path dir_;
};

TEST_F(PosixFiles, FilestatReportsModeSizeAndTimes) {
  const std::string path = make_file("data.vei", "12345", 0640);
  posix::stat status{};
  ASSERT_EQ(posix::filestat(path.c_str(), &status), 0);
  // 0x8000 is the type code of a regular file, next to the permissions 0640.
  EXPECT_EQ(status.mode, 0x8000 | 0640);
  EXPECT_EQ(status.size, 5);
  EXPECT_EQ(status.link_count, 1);

  struct ::stat native {};
  ASSERT_EQ(::stat(path.c_str(), &native), 0);
  EXPECT_EQ(status.modification_time, native.st_mtime);
  EXPECT_EQ(status.access_time, native.st_atime);
  EXPECT_GT(status.creation_time, 0);
  // Times are whole seconds, so one second of tolerance is allowed between the two.
  EXPECT_LE(status.creation_time, status.modification_time + 1);

  ASSERT_EQ(posix::filestat(dir_.c_str(), &status), 0);
  // Only the type code is compared, so the directory's permissions do not matter.
  EXPECT_EQ(status.mode & 0xF000, 0x4000);
}

TEST_F(PosixFiles, FilestatOfAMissingFileSetsEnoent) {
  posix::stat status{};
  // Cleared first, so that ENOENT can only come from the call under test.
  errno = 0;
  EXPECT_EQ(posix::filestat((dir_ / "missing").c_str(), &status), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(PosixSystem, ModeBitsNeverMistakeOtherFileKindsForDirectories) {
  // Octal 0755 is 0x1ED, which with the directory code 0x4000 gives 0x41ED. Sockets (0xC000) and
  // block devices (0x6000) contain that same bit, so the type must be compared as a whole. They
  // keep only their permissions, and the set-user-id bit is dropped.
  EXPECT_EQ(posix::posix__mode_bits(S_IFDIR | 0755), 0x41ED);
  EXPECT_EQ(posix::posix__mode_bits(S_IFREG | 0555), 0x816D);
  EXPECT_EQ(posix::posix__mode_bits(S_IFSOCK | 0777), 0777);  // socket's type code holds 0x4000
  EXPECT_EQ(posix::posix__mode_bits(S_IFBLK | 0600), 0600);
  EXPECT_EQ(posix::posix__mode_bits(S_IFREG | S_ISUID | 0700), 0x8000 | 0700);
}

TEST_F(PosixFiles, ListingReturnsEveryEntryButDotsAndStatsThem) {
  make_file("b.ves", "bb", 0600);
  make_file("a.ves", "a", 0644);
  fs::create_directory(dir_ / "sub");
  posix::DIR* dir = posix::opendir(dir_.c_str());
  ASSERT_NE(dir, nullptr);
  posix::stat status{};
  // dirstat describes the entry that readdir returned last, so it has nothing to report before the
  // first read.
  EXPECT_EQ(posix::dirstat(dir, &status), -1);  // no entry yet
  std::vector<std::string> names;
  while (const char* name = posix::readdir(dir)) {
    // Copied at once, since a later readdir may reuse the storage behind the name.
    names.emplace_back(name);
    ASSERT_EQ(posix::dirstat(dir, &status), 0) << name;
    posix::stat direct{};
    ASSERT_EQ(posix::filestat((dir_ / name).c_str(), &direct), 0);
    EXPECT_EQ(status.mode, direct.mode) << name;
    EXPECT_EQ(status.size, direct.size) << name;
  }
  // Reading again past the end keeps giving null.
  EXPECT_EQ(posix::readdir(dir), nullptr);
  EXPECT_EQ(posix::closedir(dir), 0);
  // The system lists entries in no particular order, so they are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ves", "b.ves", "sub"}));
}

TEST_F(PosixFiles, ListingAMissingOrPlainPathFails) {
  EXPECT_EQ(posix::opendir((dir_ / "missing").c_str()), nullptr);
  EXPECT_EQ(posix::opendir(make_file("plain", "", 0600).c_str()), nullptr);
  // A null directory is reported by a return of 1, not by a crash.
  EXPECT_EQ(posix::closedir(nullptr), 1);
}

TEST_F(PosixFiles, OpenFdstatAndReadlinkAreTheSystemOnes) {
  const std::string path = (dir_ / "new.vex").string();
  const int fd = posix::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "xyz", 3), 3);
  posix::stat status{};
  ASSERT_EQ(posix::fdstat(fd, &status), 0);
  EXPECT_EQ(status.size, 3);
  EXPECT_EQ(status.mode, 0x8000 | 0600);
  close(fd);

  const std::string link = (dir_ / "link").string();
  ASSERT_EQ(symlink("new.vex", link.c_str()), 0);
  // readlink writes no terminator. The zeroed array supplies it, and the 7 returned is the length
  // of "new.vex" alone.
  char target[32] = {};
  EXPECT_EQ(posix::readlink(link.c_str(), target, sizeof target), 7);
  EXPECT_STREQ(target, "new.vex");
  errno = 0;
  // A regular file is not a link, which the system reports as EINVAL.
  EXPECT_EQ(posix::readlink(path.c_str(), target, sizeof target), -1);
  EXPECT_EQ(errno, EINVAL);

  int ends[2];
  ASSERT_EQ(posix::pipe(ends), 0);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(posix::sleep(0), 0u);
}

TEST(PosixSystem, UnameFillsFixedFieldsFromTheSystem) {
  posix::utsname record;
  // Filled with a visible character first, so a field that the call left unwritten or unterminated
  // would show in the comparisons.
  std::memset(&record, 'x', sizeof record);
  ASSERT_EQ(posix::uname(&record), &record);
  struct ::utsname native {};
  ASSERT_EQ(::uname(&native), 0);
  // Each field keeps at most 13 characters.
  EXPECT_EQ(std::string(record.sysname), std::string(native.sysname).substr(0, 13));
  EXPECT_EQ(std::string(record.nodename), std::string(native.nodename).substr(0, 13));
  int major = -1;
  int minor = -1;
  char rest = 0;
  // A result of exactly 2 means that nothing follows the second number: "6.8" passes, while
  // "6.8.0" would also match the character and give 3.
  EXPECT_EQ(std::sscanf(record.release, "%d.%d%c", &major, &minor, &rest), 2) << record.release;
  EXPECT_STREQ(record.version, "");
  EXPECT_EQ(std::string(record.machine), std::string(native.machine).substr(0, 13));
}

TEST(PosixSystem, CuseridFillsTheCallersBufferOrItsOwn) {
  const char* own = posix::cuserid(nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_GT(std::strlen(own), 0u);
  // Strictly less, because the size includes the terminator.
  EXPECT_LT(std::strlen(own), static_cast<size_t>(posix::USERNAME_SIZE));
  char buffer[posix::USERNAME_SIZE];
  // Given a buffer, the call returns that same buffer; given null, it returns storage of its own
  // with the same name.
  EXPECT_EQ(posix::cuserid(buffer), buffer);
  EXPECT_STREQ(buffer, own);
}

TEST(PosixSystem, MakeTimeInvertsLocalTime) {
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm fields count years from 1900 and months from 0, while the function takes calendar
  // values, hence the two additions. Whole seconds go in and come out, so the result must match
  // exactly.
  EXPECT_EQ(posix::posix__make_time(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec),
            now);
}

}  // namespace
