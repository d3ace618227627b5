// vant under outside faults: writes that fail at every point of a compile and of a link
// (a file size limit stands for a full file system), reads of the source that fail (a
// preloaded library makes them fail with EIO), signals that end a run in its middle, a
// power cut after a run, and names that point where they must not.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "e2e/vant/vant_fixture.h"

namespace {

class VantFaultTest : public VantTest {
 protected:
  VantFaultTest() {
    DefinitionsFile definitions;
    definitions.records = {{30, 200, 1, 0, 0, "NUMBER"}};
    definitions.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
    write_file(definitions_, little_endian_bytes(definitions.words()));
  }

  ProgramRun start_with(const std::vector<std::string>& arguments, const RunOptions& options) {
    return start(arguments, {"KORA_08_FILE=" + definitions_}, options);
  }

  std::string work_file(const std::string& name) const { return work_ + "/" + name; }

  const std::string definitions_ = dir_.file("08.kof");
};

// ext4's request to shut the file system down, and its flag to do so without writing
// the journal out: what a power cut leaves on the disk (from ext4's own header, which
// the system's headers do not carry).
constexpr unsigned long EXT4_SHUTDOWN_REQUEST = _IOR('X', 125, uint32_t);
constexpr uint32_t EXT4_SHUTDOWN_NO_LOG_FLUSH = 0x2;

// The path of a system program, or empty when the machine has none.
std::string system_program(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The work directory as an ext4 file system of its own, on a small image file through a
// loop device, which the test can cut off as a power cut would. Skipped, saying why,
// where it cannot be mounted.
class VantPowerCutTest : public VantFaultTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop image needs root";
    if (access("/dev/loop-control", F_OK) != 0) GTEST_SKIP() << "no loop devices on this machine";
    const std::string make = system_program("mkfs.ext4");
    if (make.empty() || system_program("mount").empty()) GTEST_SKIP() << "no mkfs.ext4 or mount";
    const int image = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(image, 0);
    ASSERT_EQ(ftruncate(image, 32 << 20), 0);
    close(image);
    const ProgramRun made = tool(make, {"mkfs.ext4", "-q", "-F", image_});
    if (made.exit_code != 0) GTEST_SKIP() << "mkfs.ext4 failed: " << made.errors;
    const ProgramRun mounted = mount_image();
    if (mounted.exit_code != 0) GTEST_SKIP() << "cannot mount an ext4 loop image: " << mounted.errors;
  }

  void TearDown() override {
    if (mounted_) umount2(work_.c_str(), 0);
  }

  ProgramRun tool(const std::string& path, const std::vector<std::string>& argv) {
    return run_program(path, argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, dir_.path());
  }

  ProgramRun mount_image() {
    const ProgramRun run = tool(system_program("mount"), {"mount", "-o", "loop", image_, work_});
    mounted_ = run.exit_code == 0;
    return run;
  }

  void sync_work_directory() {
    const int directory = ::open(work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_EQ(syncfs(directory), 0);
    close(directory);
  }

  // The journal's commit that comes some seconds after a run (a directory's fsync asks
  // for it at once), then the cut: the file system stops with no more writes, and is
  // mounted again, which replays the journal as after a power cut.
  void cut_power() {
    const int directory = ::open(work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_EQ(fsync(directory), 0);
    uint32_t flags = EXT4_SHUTDOWN_NO_LOG_FLUSH;
    EXPECT_EQ(ioctl(directory, EXT4_SHUTDOWN_REQUEST, &flags), 0);
    close(directory);
    ASSERT_EQ(umount2(work_.c_str(), 0), 0);
    mounted_ = false;
    ASSERT_EQ(mount_image().exit_code, 0);
  }

  const std::string image_ = dir_.file("disk.img");
  bool mounted_ = false;
};

const std::string source_v1 = "NUMBER/ A, B(3)\nA = 2 * 3\nB(2) = A\n";
std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// A larger program, so that its module and executable differ from the first one's.
std::string source_v2() {
  std::string text = "NUMBER/ A, B(300)\n";
  for (int i = 1; i <= 60; ++i) text += "B(" + std::to_string(i) + ") = A * " + std::to_string(i) + "\n";
  return text;
}

struct Outcome {
  bool old_files;  // the run found the old module and executable (else none)
  rlim_t limit;
  ProgramRun run;
  std::string module;
  std::string executable;
  std::vector<std::string> entries;
};

TEST_F(VantFaultTest, AFailedWriteAnywhereKeepsTheOldFilesOrLeavesNoneAndIsReported) {
  write_file(work_file("prog.ves"), source_v1);
  ASSERT_EQ(start_with({"-c", "-l", "prog"}, {}).exit_code, 0);
  const std::string old_module = read_file(work_file("prog.vei"));
  const std::string old_executable = read_file(work_file("prog.vex"));
  ASSERT_FALSE(old_module.empty());
  ASSERT_FALSE(old_executable.empty());

  write_file(work_file("prog.ves"), source_v2());
  const ProgramRun whole = start_with({"-c", "-l", "prog"}, {});
  ASSERT_EQ(whole.exit_code, 0);
  const std::string new_module = read_file(work_file("prog.vei"));
  const std::string new_executable = read_file(work_file("prog.vex"));
  ASSERT_NE(new_module, old_module);
  ASSERT_NE(new_executable, old_executable);
  // Each run starts from the old files, or from none. Limits from nothing at all to just
  // short of the largest file the run writes (the executable, or the listing collected
  // in the work directory).
  std::vector<Outcome> outcomes;
  const rlim_t largest = std::max(new_executable.size(), whole.output.size());
  for (bool old_files : {true, false}) {
    for (rlim_t limit = 0; limit < largest; limit += limit < 1024 ? 97 : 509) {
      for (const auto& [name, bytes] :
           {std::pair{"prog.vei", old_module}, std::pair{"prog.vex", old_executable}}) {
        if (old_files) write_file(work_file(name), bytes);
        else fs::remove(work_file(name));
      }
      ProgramRun run = start_with({"-c", "-l", "prog"}, {.file_size_limit = limit, .while_running = {}});
      outcomes.push_back({old_files, limit, run, read_file(work_file("prog.vei")),
                          read_file(work_file("prog.vex")), entries_of(work_)});
    }
  }

  std::set<std::string> kinds;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE((o.old_files ? "old files, " : "no old files, ") + std::string("file size limit ") +
                 std::to_string(o.limit) + "\n" + o.run.output + o.run.errors);
    ASSERT_TRUE(o.run.exited);
    // What was there before: the old file, or nothing (read as empty).
    const std::string& module_before = o.old_files ? old_module : std::string();
    const std::string& executable_before = o.old_files ? old_executable : std::string();
    // Nothing but the program's own files is left, in the work and temporary directories.
    for (const std::string& name : o.entries) {
      EXPECT_TRUE(name == "prog.vei" || name == "prog.ves" || name == "prog.vex") << name;
    }
    EXPECT_TRUE(fs::is_empty(tmp_));
    if (o.run.exit_code == 1) {
      // Not even the system log's header could be written: start-up stops, touching nothing.
      EXPECT_TRUE(contains(o.run.errors, "Startup aborted.")) << o.run.errors;
      EXPECT_EQ(o.module, module_before);
      EXPECT_EQ(o.executable, executable_before);
      kinds.insert("start-up");
      continue;
    }
    ASSERT_EQ(o.run.exit_code, 0);
    // A module or executable is what was there before or the whole new one, never a part.
    EXPECT_TRUE(o.module == module_before || o.module == new_module);
    EXPECT_TRUE(o.executable == executable_before || o.executable == new_executable);
    if (o.module == module_before) {
      EXPECT_TRUE(contains(o.run.output, "***ERROR*** COULD NOT COMPILE: prog")) << o.run.output;
      EXPECT_TRUE(contains(o.run.output, "File too large"));
      EXPECT_TRUE(contains(o.run.output, "***ERROR*** NOT LINKED, COMPILATION FAILED: prog"));
      kinds.insert("compile");
    } else if (o.executable == executable_before) {
      EXPECT_TRUE(contains(o.run.output, "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR"));
      EXPECT_TRUE(contains(o.run.output, "*** 1 VELT PROGRAM FAILED LINKING, IT IS:")) << o.run.output;
      kinds.insert("link");
    } else {
      EXPECT_TRUE(contains(o.run.output, "*** 1 VELT PROGRAM LINKED WITHOUT ERROR"));
      kinds.insert("none");
    }
    // The listing, collected in a file of the same full file system, is typed all the
    // same; its failure is told on the error stream when it happens.
    EXPECT_TRUE(contains(o.run.output, "TESSARIMATH VELT COMPILER")) << o.run.output;
    if (!o.run.errors.empty()) {
      EXPECT_TRUE(contains(o.run.errors, "Listing device write error\n"));
      EXPECT_TRUE(contains(o.run.errors, "File too large"));
    }
  }
  // The limits reached every stage: start-up, the compile's writes and the link's.
  for (const char* kind : {"start-up", "compile", "link"}) EXPECT_EQ(kinds.count(kind), 1u) << kind;
}

// A run ended at once in the middle of a write, with no clean-up (the file size signal at
// its default action, as kill -9 would end it), leaves under the module's and the
// executable's names what was there before or the whole new file, never a part:
// whether the old files were there or not, each is written under a side name first.
TEST_F(VantFaultTest, ARunEndedInTheMiddleOfAWriteLeavesNoPartOfAFileUnderItsName) {
  write_file(work_file("prog.ves"), source_v1);
  ASSERT_EQ(start_with({"-c", "-l", "-dev:null", "prog"}, {}).exit_code, 0);
  const std::string old_module = read_file(work_file("prog.vei"));
  const std::string old_executable = read_file(work_file("prog.vex"));
  write_file(work_file("prog.ves"), source_v2());
  ASSERT_EQ(start_with({"-c", "-l", "-dev:null", "prog"}, {}).exit_code, 0);
  const std::string new_module = read_file(work_file("prog.vei"));
  const std::string new_executable = read_file(work_file("prog.vex"));
  int ended = 0;
  for (bool old_files : {true, false}) {
    for (rlim_t limit = 0; limit < new_executable.size(); limit += 61) {
      SCOPED_TRACE((old_files ? "old files, " : "no old files, ") + std::string("file size limit ") +
                   std::to_string(limit));
      for (const auto& [name, bytes] :
           {std::pair{"prog.vei", old_module}, std::pair{"prog.vex", old_executable}}) {
        if (old_files) write_file(work_file(name), bytes);
        else fs::remove(work_file(name));
      }
      RunOptions options;
      options.file_size_limit = limit;
      options.file_size_signal_kills = true;
      const ProgramRun run = start_with({"-c", "-l", "-dev:null", "prog"}, options);
      if (!run.exited) ++ended;
      const std::string module = read_file(work_file("prog.vei"));
      const std::string executable = read_file(work_file("prog.vex"));
      EXPECT_TRUE(module == (old_files ? old_module : "") || module == new_module) << module.size();
      EXPECT_TRUE(executable == (old_files ? old_executable : "") || executable == new_executable)
          << executable.size();
    }
  }
  EXPECT_GT(ended, 0);
}

// A power cut after a successful run finds each module and executable whole: the old
// one or the new one where a file was replaced, none or the new one where there was none
// before; never an empty or a cut file.
TEST_F(VantPowerCutTest, EachOutputIsTheOldFileOrTheWholeNewOne) {
  write_file(work_file("prog.ves"), source_v1);
  ASSERT_EQ(start_with({"-c", "-l", "prog"}, {}).exit_code, 0);
  sync_work_directory();
  const std::map<std::string, std::string> old_files = {{"prog.vei", read_file(work_file("prog.vei"))},
                                                        {"prog.vex", read_file(work_file("prog.vex"))}};
  write_file(work_file("prog.ves"), source_v2());
  write_file(work_file("first.ves"), source_v2());
  write_file(work_file("both.lst"), "prog\nfirst\n");
  ASSERT_EQ(start_with({"-c", "-l", "-list", "both.lst"}, {}).exit_code, 0);
  std::map<std::string, std::string> new_files;
  for (const char* name : {"prog.vei", "prog.vex", "first.vei", "first.vex"})
    new_files[name] = read_file(work_file(name));
  cut_power();
  for (const auto& [name, bytes] : new_files) {
    SCOPED_TRACE(name);
    const auto old_file = old_files.find(name);
    if (old_file == old_files.end() && !file_exists(work_file(name))) continue;
    const std::string after = read_file(work_file(name));
    EXPECT_TRUE(after == bytes || (old_file != old_files.end() && after == old_file->second))
        << after.size() << " bytes";
  }
}

// Runs that compile and link one new program at the same time all succeed: none finds
// the name taken by another's file, and what stays is one run's whole module and
// executable.
TEST_F(VantFaultTest, ConcurrentFirstCompilesAllSucceedAndLeaveWholeFiles) {
  write_file(work_file("prog.ves"), source_v2());
  ASSERT_EQ(start_with({"-c", "-l", "-dev:null", "prog"}, {}).exit_code, 0);
  const std::string module = read_file(work_file("prog.vei"));
  const std::string executable = read_file(work_file("prog.vex"));
  constexpr int RUNS = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(work_file("prog.vei"));
    fs::remove(work_file("prog.vex"));
    std::vector<ProgramRun> runs(RUNS);
    std::vector<std::thread> threads;
    for (ProgramRun& run : runs)
      threads.emplace_back([&] { run = start_with({"-c", "-l", "prog"}, {}); });
    for (std::thread& thread : threads) thread.join();
    for (const ProgramRun& run : runs) {
      EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
      EXPECT_TRUE(contains(run.output, "*** 1 VELT PROGRAM LINKED WITHOUT ERROR")) << run.output;
    }
    EXPECT_EQ(read_file(work_file("prog.vei")), module);
    EXPECT_EQ(read_file(work_file("prog.vex")), executable);
    EXPECT_EQ(entries_of(work_), (std::vector<std::string>{"prog.vei", "prog.ves", "prog.vex"}));
  }
}

// A source read fails at each of its reads in turn, from the first to the one that finds
// the end: the compile fails with the file layer's text, the old module and executable
// stay, and the link that follows is refused.
TEST_F(VantFaultTest, AFailedReadOfTheSourceKeepsTheOldModule) {
  write_file(work_file("prog.ves"), source_v1);
  ASSERT_EQ(start_with({"-c", "-l", "prog"}, {}).exit_code, 0);
  const std::string old_module = read_file(work_file("prog.vei"));
  const std::string old_executable = read_file(work_file("prog.vex"));
  // Read in chunks of 64 KB: a source of three chunks and a little.
  std::string source = "NUMBER/ A\n";
  while (source.size() < (3 << 16) + 100) source += "A = A * " + std::to_string(source.size() % 97) + "\n";
  write_file(work_file("prog.ves"), source);
  const std::vector<std::string> environment = {
      "KORA_08_FILE=" + definitions_, "LD_PRELOAD=" VELT_READ_FAULT_LIBRARY,
      "VELT_READ_FAULT_FILE=prog.ves", "ASAN_OPTIONS=verify_asan_link_order=0"};
  int failed_reads = 0;
  for (int at = 1; at < 10; ++at) {
    std::vector<std::string> faulty = environment;
    faulty.push_back("VELT_READ_FAULT_AT=" + std::to_string(at));
    const ProgramRun run = start({"-c", "-l", "prog"}, faulty, {});
    SCOPED_TRACE("read " + std::to_string(at) + " fails\n" + run.output + run.errors);
    ASSERT_TRUE(run.exited);
    if (contains(run.output, "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR")) break;  // no read so late
    ++failed_reads;
    EXPECT_TRUE(contains(run.output, "***ERROR*** COULD NOT COMPILE: prog\n  \n Input/output error\n"));
    EXPECT_TRUE(contains(run.output, "***ERROR*** NOT LINKED, COMPILATION FAILED: prog"));
    EXPECT_TRUE(contains(run.output, "*** 0 VELT PROGRAMS LINKED WITHOUT ERROR"));
    EXPECT_TRUE(read_file(work_file("prog.vei")) == old_module);
    EXPECT_TRUE(read_file(work_file("prog.vex")) == old_executable);
  }
  // Four reads of data and the one that finds the end.
  EXPECT_EQ(failed_reads, 5);
}

TEST_F(VantFaultTest, ASignalThatEndsTheRunRemovesItsUnfinishedFilesAndEndsItAsTheSignalDoes) {
  write_file(work_file("prog.ves"), source_v2());
  ASSERT_EQ(start_with({"-c", "prog"}, {}).exit_code, 0);
  const std::string module = read_file(work_file("prog.vei"));
  write_file(work_file("names.lst"), repeated("prog\n", 400));
  // Signalled as soon as a file beside the inputs and the collected listing shows: the
  // module written anew, or a replacement of it. Each signal keeps its own message: the
  // terminate signal's line, the interrupt's error, none for the hang-up.
  const struct {
    int signal_number;
    const char* told;
  } cases[] = {
      {SIGTERM, "***ERROR*** VANT RUN ENDED EARLY BY THE TERMINATE SIGNAL\n"},
      {SIGINT, "Failed to handle error condition correctly - exiting"},
      {SIGHUP, ""},
  };
  int signals = 0;
  for (const auto& c : cases) {
    for (bool module_exists : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                   (module_exists ? ", replacing the module" : ", writing the module anew"));
      if (!module_exists) fs::remove(work_file("prog.vei"));
      const size_t inputs = module_exists ? 3 : 2;
      bool signalled = false;
      RunOptions options;
      options.while_running = [&](pid_t child) {
        if (!signalled && entries_of(work_).size() > inputs + 1) {
          kill(child, c.signal_number);
          signalled = true;
        }
      };
      const ProgramRun run = start_with({"-c", "-list", "names.lst"}, options);
      write_file(work_file("prog.vei"), module);
      if (!signalled) continue;
      ++signals;
      EXPECT_EQ(run.signal, c.signal_number) << run.exit_code;
      EXPECT_TRUE(contains(run.errors, c.told)) << run.errors;
      // No collected listing, no replacement file, and no module but a whole one.
      const std::vector<std::string> left = entries_of(work_);
      EXPECT_TRUE(left == (std::vector<std::string>{"names.lst", "prog.vei", "prog.ves"}) ||
                  left == (std::vector<std::string>{"names.lst", "prog.ves"}))
          << ::testing::PrintToString(left);
      if (fs::exists(work_file("prog.vei"))) {
        EXPECT_EQ(read_file(work_file("prog.vei")), module);
      }
    }
  }
  if (signals == 0) GTEST_SKIP() << "every run ended before the signal could be sent";
}

TEST_F(VantFaultTest, ANamedListingStaysAsFarAsItWasWritten) {
  write_file(work_file("names.lst"), repeated("prog\n", 400));
  write_file(work_file("prog.ves"), source_v2());
  bool signalled = false;
  RunOptions options;
  options.while_running = [&](pid_t child) {
    if (!signalled && fs::exists(work_file("prog.vei"))) {
      kill(child, SIGTERM);
      signalled = true;
    }
  };
  const ProgramRun run = start_with({"-c", "-dev=osfile", "-n=out.lis", "-list", "names.lst"}, options);
  if (!signalled) GTEST_SKIP() << "the run ended before the signal could be sent";
  const std::string listing = read_file(work_file("out.lis"));
  // Written line by line: the first program's whole listing is there.
  EXPECT_TRUE(contains(listing, "PROGRAM : prog")) << listing;
  EXPECT_TRUE(contains(listing, "B(60) = A * 60")) << listing;
}

TEST_F(VantFaultTest, TwoRunsSharingANewListingFileKeepEachOthersLines) {
  write_file(work_file("names.lst"), repeated("prog\n", 50));
  write_file(work_file("prog.ves"), source_v2());
  // The second run starts once the first has created the listing, and ends before it.
  bool second_ran = false;
  RunOptions options;
  options.while_running = [&](pid_t) {
    if (second_ran || !fs::exists(work_file("out.lis"))) return;
    second_ran = true;
    EXPECT_EQ(start_with({"-c", "-dev=osfile", "-n=out.lis", "prog"}, {}).exit_code, 0);
  };
  const ProgramRun first = start_with({"-c", "-dev=osfile", "-n=out.lis", "-list", "names.lst"}, options);
  ASSERT_EQ(first.exit_code, 0);
  if (!second_ran) GTEST_SKIP() << "the first run ended before the second could start";
  const std::string listing = read_file(work_file("out.lis"));
  size_t programs = 0;
  for (size_t at = listing.find("PROGRAM : prog\n"); at != std::string::npos;
       at = listing.find("PROGRAM : prog\n", at + 1)) {
    ++programs;
  }
  EXPECT_EQ(programs, 51u);
  EXPECT_TRUE(contains(listing, "*** 50 VELT PROGRAMS COMPILED WITHOUT ERROR"));
  EXPECT_TRUE(contains(listing, "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR"));
}

TEST_F(VantFaultTest, AListingNeverGoesOverOneOfTheRunsFiles) {
  write_file(work_file("prog.ves"), source_v1);
  write_file(work_file("names.lst"), "prog\n");
  const struct {
    std::vector<std::string> arguments;
    std::string listing;  // as the reason line names it
  } runs[] = {
      {{"-c", "-dev=osfile", "-name=prog.ves", "prog"}, "prog.ves"},
      {{"-c", "-l", "-dev=osfile", "-name=PROG.VES", "prog"}, "PROG.VES"},
      {{"-l", "-dev=osfile", "-name=prog.vei", "prog"}, "prog.vei"},
      {{"-c", "-dev=osfile", "-name=names.lst", "-list", "names.lst"}, "names.lst"},
      {{"-c", "-dev=osfile", "-name=prog.ves", "-list", "names.lst"}, "prog.ves"},
  };
  for (const auto& [arguments, listing] : runs) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProgramRun result = run(arguments);
    EXPECT_EQ(result.output,
              "\n ***ERROR*** COULD NOT ACCESS DIRECTORY\n\n " + listing + ": Invalid request\n\n\n");
    EXPECT_EQ(read_file(work_file("prog.ves")), source_v1);
    EXPECT_EQ(read_file(work_file("names.lst")), "prog\n");
    EXPECT_EQ(entries_of(work_), (std::vector<std::string>{"names.lst", "prog.ves"}));
  }
}

TEST_F(VantFaultTest, AListingLinkThatAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  write_file(work_file("prog.ves"), source_v1);
  const std::string victim = dir_.file("private.txt");
  write_file(victim, "the victim's\n");
  ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
  ASSERT_EQ(symlink(victim.c_str(), work_file("out.lis").c_str()), 0);
  ASSERT_EQ(lchown(work_file("out.lis").c_str(), 4242, 4242), 0);
  const ProgramRun result =
      run({"-c", "-dev=osfile", "-name=out.lis", "prog"}, {"KORA_08_FILE=" + definitions_});
  EXPECT_EQ(result.output, "\n ***ERROR*** COULD NOT ACCESS DIRECTORY\n\n out.lis: No write access\n\n\n");
  EXPECT_EQ(read_file(victim), "the victim's\n");
  EXPECT_FALSE(fs::exists(work_file("prog.vei")));
}

TEST_F(VantFaultTest, WithANullListingAProgramThatFailsStillGetsALineOnTheErrorStream) {
  write_file(work_file("prog.ves"), source_v1);
  write_file(work_file("bad.ves"), "A = \n");
  const struct {
    std::vector<std::string> arguments;
    bool module_is_a_directory;  // the module cannot be written
    std::string told;
  } cases[] = {
      {{"-c", "-dev:null", "prog"}, false, ""},
      {{"-c", "-dev:null", "prog"}, true, "prog: compilation failed: No write access\n"},
      {{"-c", "-dev:null", "bad"}, false, "bad: compilation failed\n"},
      {{"-l", "-dev:null", "absent"}, false, "absent: linking failed: File not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    fs::remove_all(work_file("prog.vei"));
    if (c.module_is_a_directory) fs::create_directory(work_file("prog.vei"));
    const ProgramRun result = run(c.arguments, {"KORA_08_FILE=" + definitions_});
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.told);
  }
}

TEST_F(VantFaultTest, InputsThatAreNotFilesEndInTime) {
  ASSERT_EQ(mkfifo(work_file("fifo.ves").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(work_file("names.lst").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir_.file("08.fifo").c_str(), 0600), 0);
  // A source of 3 MB with no line end is not a text: one error 108, not a run for ever.
  write_file(work_file("endless.ves"), std::string(3 << 20, 'x'));
  write_file(work_file("prog.ves"), source_v1);
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string shown;
  } cases[] = {
      {{"-c", "fifo"}, {"KORA_08_FILE=" + definitions_}, "Invalid file format"},
      {{"-c", "-list", "names.lst"},
       {"KORA_08_FILE=" + definitions_},
       "***ERROR*** COULD NOT OPEN LIST FILE"},
      {{"-c", "prog"}, {"KORA_08_FILE=" + dir_.file("08.fifo")}, "*ERROR* Cannot find the 08.kof file"},
      {{"-c", "endless"}, {"KORA_08_FILE=" + definitions_}, "Error no. 108 in line no. 1"},
  };
  for (const auto& c : cases) {
    const ProgramRun result = run(c.arguments, c.environment);
    EXPECT_TRUE(contains(result.output, c.shown)) << result.output;
  }
}

TEST_F(VantFaultTest, AnExecutableReplacingALinkGetsTheUsualMode) {
  write_file(work_file("prog.ves"), source_v1);
  ASSERT_EQ(symlink("/dev/full", work_file("prog.vex").c_str()), 0);
  const ProgramRun result = run({"-c", "-l", "prog"}, {"KORA_08_FILE=" + definitions_});
  EXPECT_TRUE(contains(result.output, "*** 1 VELT PROGRAM LINKED WITHOUT ERROR")) << result.output;
  struct stat status {};
  ASSERT_EQ(lstat(work_file("prog.vex").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // Not the link target's 0666: the mode a new file gets (the runs' umask is the test's).
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
