// Naming of the system log, its time stamp, the log-directory variable, the
// runtime library's error texts and the signal handler's answer for other signals.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "services/startup/startup.h"

namespace {

// Saves the temporary-directory variables, and puts them back afterwards.
class LogNameTest : public ::testing::Test {
 protected:
  // Listed in the order in which the cases below expect the directories to be tried.
  static constexpr const char* kVariables[] = {"KORA_TMP_DIR", "TMP", "TMPDIR"};

  void SetUp() override {
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      const char* value = std::getenv(kVariables[i]);
      // The value is copied because the pointer from getenv may not outlive the unsetenv below. An
      // unset variable is kept apart from an empty one, so that TearDown can restore either.
      saved_[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(kVariables[i]);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    // A test may have replaced the name of the log-directory variable; this restores the default
    // for the next one.
    SYS__reset_module();
  }

  std::optional<std::string> saved_[std::size(kVariables)];
};

TEST_F(LogNameTest, ChoosesTheFirstDirectoryWhoseNameFits) {
  // At 251 characters the directory leaves no room for the rest of the name, so it is passed over
  // even when given explicitly.
  const std::string long_directory = "/" + std::string(250, 'd');
  struct Case {
    const char* directory;
    const char* kora_tmp_dir;
    const char* tmp;
    const char* tmpdir;
    const char* program;
    uint32_t stamp;
    std::string expected;
  } cases[] = {
      {"/logs", "/k", "/t", nullptr, "vant", 0x1a2bc3d4, "/logs/vant1a2bc3d4.syslog"},
      {"/logs/", nullptr, nullptr, nullptr, "vant.exe", 0, "/logs//vant.exe0.syslog"},
      {nullptr, "/k", "/t", nullptr, "vant", 0xf, "/k/vantf.syslog"},
      {"", "", "/t", "/td", "tolma", 0xf, "/t/tolmaf.syslog"},
      {nullptr, nullptr, "", "/td", "tolma", 0xf, "/td/tolmaf.syslog"},
      {nullptr, nullptr, nullptr, nullptr, "vant", 0xf, "/tmp/vantf.syslog"},
      {long_directory.c_str(), long_directory.c_str(), "/t", nullptr, "vant", 0xf, "/t/vantf.syslog"},
  };
  // Null and empty directories are both skipped, and /tmp is the last resort. The stamp is written
  // in hex without leading zeros, so 0xf gives "f" and 0 gives "0". A slash at the end of the
  // directory is kept, hence "/logs//".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Same order as kVariables, since both are walked with one index.
    const char* values[] = {c.kora_tmp_dir, c.tmp, c.tmpdir};
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      if (values[i] != nullptr) {
        setenv(kVariables[i], values[i], 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    char name[ERROR_LOG_NAME_SIZE];
    SYS__choose_log_name(c.directory, c.program, c.stamp, name);
    EXPECT_EQ(name, c.expected);
  }
}

TEST_F(LogNameTest, OverlongProgramNameIsCutToFitTheTemporaryDirectory) {
  const std::string program(300, 'p');
  char name[ERROR_LOG_NAME_SIZE];
  SYS__choose_log_name("/logs", program.c_str(), 0xabcdef12, name);
  // The 20 characters are "/tmp/" (5), the stamp (8) and ".syslog" (7); the 1 is the terminating
  // zero. Only the program name is shortened, so stamp and ending survive.
  const std::string expected =
      "/tmp/" + program.substr(0, ERROR_LOG_NAME_SIZE - 1 - 20) + "abcdef12.syslog";
  EXPECT_EQ(name, expected);
  EXPECT_EQ(std::strlen(name), ERROR_LOG_NAME_SIZE - 1);
}

TEST_F(LogNameTest, TimeStampCountsHundredNanosecondsSince1601) {
  const uint64_t seconds_1601_to_1970 = 11644473600ULL;
  // Only the low 32 bits are kept, so the stamp starts over about every 429 seconds.
  const uint32_t expected = static_cast<uint32_t>(
      (static_cast<uint64_t>(std::time(nullptr)) + seconds_1601_to_1970) * 10000000ULL);
  const uint32_t stamp = SYS__time_stamp();
  // Within two seconds after the second the expectation was taken in.
  EXPECT_LT(static_cast<uint32_t>(stamp - expected), 20000000u);
}

TEST_F(LogNameTest, LogDirectoryVariableIsReplacedWithAtMost131Characters) {
  EXPECT_STREQ(SYS__ask_temp_variable(), "KORA_TMP_DIR");
  CMSG text{};
  // The record's text has no terminating zero; the length alone ends the name.
  text.length = 9;
  std::memcpy(text.text, "MY_LOGDIR", 9);
  sys_ftn_set_temp_directory_(&text);
  EXPECT_STREQ(SYS__ask_temp_variable(), "MY_LOGDIR");
  // Fills the whole record, of which 131 characters are kept.
  text.length = L_SPEC;
  std::memset(text.text, 'V', L_SPEC);
  sys_ftn_set_temp_directory_(&text);
  EXPECT_EQ(std::string(SYS__ask_temp_variable()), std::string(131, 'V'));
  SYS__reset_module();
  EXPECT_STREQ(SYS__ask_temp_variable(), "KORA_TMP_DIR");
}

TEST_F(LogNameTest, RuntimeErrorNumbersDecodeAsTheirTexts) {
  // Error numbers of the C library are passed shifted by SYS_ERRNO_BASE.
  EXPECT_STREQ(SYS_decode_error(SYS_ERRNO_BASE + ENOENT, nullptr), std::strerror(ENOENT));
  EXPECT_STREQ(SYS_decode_error(SYS_ERRNO_BASE + EACCES, nullptr), std::strerror(EACCES));
}

TEST_F(LogNameTest, SignalsOtherThanTerminateAreLeftToTheErrorModule) {
  // The handler is called directly and no signal is raised, so only its answer is checked.
  for (int signal_number : {SIGINT, SIGSEGV, SIGILL, 8}) {
    EXPECT_EQ(SYS__signal_handler(signal_number), 1) << signal_number;
  }
}

}  // namespace
