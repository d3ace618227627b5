// Finding the environment file, and the ownership rule for the current directory's file.
#include <unistd.h>

#include <string>

#include "env_test_support.h"

namespace {

// Places environment files where the search looks, calls ENV_ko_init and tells by the value of
// WHERE which one was read. The order expected is the file named by KORA_ENV_FILE, then
// kora_env.dat in the working directory, in HOME and in KORA_ROOT_DIR. make_home fills the last
// two places, and files passed over are counted through catcher_.notes(). Tests that search
// repeatedly call ENV__reset_module first, so that no search starts with definitions of the one
// before.
class EnvSearch : public EnvTest {
 protected:
  // Makes a directory holding a kora_env.dat that defines WHERE as name.
  void make_home(const std::string& path, const std::string& name) {
    // mkdir makes only the last directory of the path, so the parents must exist already.
    mkdir(path.c_str(), 0755);
    write(path + "/kora_env.dat", "WHERE=" + name + "\n");
  }
};

TEST_F(EnvSearch, TheFirstFileInTheSearchOrderIsTheOnlyOneRead) {
  make_home("home", "home");
  make_home("root", "root");
  write("named.dat", "WHERE=named\nNAMED_ONLY=1\n");
  write("kora_env.dat", "WHERE=current\nCURRENT_ONLY=1\n");
  set("HOME", dir_file("home"));
  set("KORA_ROOT_DIR", dir_file("root"));

  struct Step {
    const char* env_file;  // KORA_ENV_FILE, or null for unset
    bool current_file;     // kora_env.dat in the working directory
    bool home;             // HOME set
    const char* expected;
  };
  const Step steps[] = {
      {"named.dat", true, true, "named"}, {"absent.dat", true, true, "current"},
      {nullptr, true, true, "current"},   {nullptr, false, true, "home"},
      {nullptr, false, false, "root"},
  };
  for (const Step& step : steps) {
    ENV__reset_module();
    if (step.env_file != nullptr) {
      set("KORA_ENV_FILE", step.env_file);
    } else {
      unset("KORA_ENV_FILE");
    }
    // Neither this removal nor the unset of HOME is undone by a later step, so the steps must run
    // from the most sources to the fewest.
    if (!step.current_file) unlink("kora_env.dat");
    if (!step.home) unset("HOME");
    EXPECT_EQ(ENV_ko_init(), 0);
    EXPECT_EQ(translation("WHERE"), step.expected);
  }
  // The last step read only the root directory's file, so the markers of the earlier files must
  // have gone with the resets.
  EXPECT_EQ(translation("NAMED_ONLY"), "(null)");
  EXPECT_EQ(translation("CURRENT_ONLY"), "(null)");
}

TEST_F(EnvSearch, LongHomeDirectoriesAreNotCut) {
  // Two components, since common file systems limit a single name to 255 bytes; together they make
  // 301 characters.
  const std::string home = std::string(200, 'h') + "/" + std::string(100, 'h');
  mkdir(std::string(200, 'h').c_str(), 0755);
  make_home(home, "long home");
  set("HOME", dir_file(home));
  ASSERT_EQ(ENV_ko_init(), 0);
  // WHERE=long home is unquoted, so the value ends at the blank.
  EXPECT_EQ(translation("WHERE"), "long");
}

TEST_F(EnvSearch, NoFileAnywhereIsNoError) {
  set("HOME", dir_file("nowhere"));
  EXPECT_EQ(ENV_ko_init(), ENV_FILE_MISSING);
  EXPECT_EQ(translation("WHERE"), "(null)");
}

TEST_F(EnvSearch, TheProcessEnvironmentWinsOverTheFile) {
  write("kora_env.dat", "ENV_TEST_BOTH=file\nENV_TEST_EMPTY=file\nENV_TEST_FILE=file\n");
  set("ENV_TEST_BOTH", "process");
  set("ENV_TEST_EMPTY", "");
  ASSERT_EQ(ENV_ko_init(), 0);
  EXPECT_EQ(translation("ENV_TEST_BOTH"), "process");
  // Set but empty still counts as defined, so the file's value must not fill it in.
  EXPECT_EQ(translation("ENV_TEST_EMPTY"), "");
  EXPECT_EQ(translation("ENV_TEST_FILE"), "file");
}

TEST_F(EnvSearch, ACurrentDirectoryFileWritableByOthersIsSkipped) {
  make_home("home", "home");
  set("HOME", dir_file("home"));
  // 0664 lets the group write and 0646 everyone else; either one is enough for a skip.
  for (mode_t mode : {mode_t{0664}, mode_t{0646}}) {
    ENV__reset_module();
    // Notes pile up over the passes, so each pass counts from where it started.
    std::size_t notes = catcher_.notes().size();
    write("kora_env.dat", "WHERE=current\n", mode);
    EXPECT_EQ(ENV_ko_init(), 0);
    EXPECT_EQ(translation("WHERE"), "home") << std::oct << mode;
    ASSERT_EQ(catcher_.notes().size(), notes + 1);
    EXPECT_NE(catcher_.notes().back().find("Environment file kora_env.dat skipped"), std::string::npos);
  }
}

TEST_F(EnvSearch, AnythingButARegularFileIsSkippedWithoutWaiting) {
  make_home("home", "home");
  set("HOME", dir_file("home"));
  // Another user's FIFO would hold a blocking open for ever.
  ASSERT_EQ(mkfifo("kora_env.dat", 0600), 0);
  set("KORA_ENV_FILE", "/dev/zero");
  EXPECT_EQ(ENV_ko_init(), 0);
  EXPECT_EQ(translation("WHERE"), "home");
  // One note for each file passed over, in search order: the device first, then the FIFO.
  ASSERT_EQ(catcher_.notes().size(), 2u);
  EXPECT_NE(catcher_.notes().front().find("Environment file /dev/zero skipped"), std::string::npos);
  EXPECT_NE(catcher_.notes().back().find("Environment file kora_env.dat skipped"), std::string::npos);
}

TEST_F(EnvSearch, FilesIncludedFromTheCurrentDirectoryFollowTheSameRule) {
  write("shared.dat", "SHARED=read\n", 0666);
  write("own.dat", "OWN=read\n", 0600);
  // Only shared.dat is skipped, with one note; the including file goes on with own.dat and AFTER.
  write("kora_env.dat", "#include shared.dat\n#include own.dat\nAFTER=read\n");
  ASSERT_EQ(ENV_ko_init(), 0);
  EXPECT_EQ(translation("SHARED"), "(null)");
  EXPECT_EQ(translation("OWN"), "read");
  EXPECT_EQ(translation("AFTER"), "read");
  EXPECT_EQ(catcher_.notes().size(), 1u);
}

TEST_F(EnvSearch, FilesElsewhereAreNotChecked) {
  write("shared.dat", "SHARED=read\n", 0666);
  set("KORA_ENV_FILE", "shared.dat");
  // The same 0666 file in the same directory is read when KORA_ENV_FILE names it: the
  // write-permission rule depends on how a file was found, not on where it lies.
  ASSERT_EQ(ENV_ko_init(), 0);
  EXPECT_EQ(translation("SHARED"), "read");
}

TEST_F(EnvSearch, ACurrentDirectoryFileOwnedBySomeoneElseIsSkipped) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  write("kora_env.dat", "WHERE=current\n");
  // The mode stays 0644, so the owner alone decides here.
  ASSERT_EQ(chown("kora_env.dat", 12345, 12345), 0);
  EXPECT_EQ(ENV_ko_init(), ENV_FILE_MISSING);
  EXPECT_EQ(translation("WHERE"), "(null)");
  EXPECT_EQ(catcher_.notes().size(), 1u);
}

}  // namespace
