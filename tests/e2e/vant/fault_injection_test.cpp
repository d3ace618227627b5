// vant under outside faults: writes that fail at every point of a compile and of a link
// (a file size limit stands for a full file system), reads of the source that fail (a
// preloaded library makes them fail with EIO), the terminate signal in the middle
// of a run, and names that point where they must not.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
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

const std::string source_v1 = "NUMBER/ A, B(3)\nA = 2 * 3\nB(2) = A\n";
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
      EXPECT_TRUE(contains(o.run.output, "Disk full"));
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
      EXPECT_TRUE(contains(o.run.errors, "Disk full"));
    }
  }
  // The limits reached every stage: start-up, the compile's writes and the link's.
  for (const char* kind : {"start-up", "compile", "link"}) EXPECT_EQ(kinds.count(kind), 1u) << kind;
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

TEST_F(VantFaultTest, TheTerminateSignalRemovesTheCollectedListingAndSaysSo) {
  write_file(work_file("prog.ves"), source_v2());
  ASSERT_EQ(start_with({"-c", "prog"}, {}).exit_code, 0);
  const std::string module = read_file(work_file("prog.vei"));
  std::string names;
  for (int i = 0; i < 400; ++i) names += "prog\n";
  write_file(work_file("names.lst"), names);
  // Signalled as soon as a file beside the inputs and the collected listing shows: the
  // module written anew, or a replacement of it.
  int signals = 0;
  for (bool module_exists : {false, true}) {
    SCOPED_TRACE(module_exists ? "replacing the module" : "writing the module anew");
    if (!module_exists) fs::remove(work_file("prog.vei"));
    const size_t inputs = module_exists ? 3 : 2;
    bool signalled = false;
    RunOptions options;
    options.while_running = [&](pid_t child) {
      if (!signalled && entries_of(work_).size() > inputs + 1) {
        kill(child, SIGTERM);
        signalled = true;
      }
    };
    const ProgramRun run = start_with({"-c", "-list", "names.lst"}, options);
    if (!signalled) continue;
    ++signals;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.errors, "***ERROR*** VANT RUN ENDED EARLY BY THE TERMINATE SIGNAL\n"))
        << run.errors;
    // No collected listing, no replacement file, and no module but a whole one.
    const std::vector<std::string> left = entries_of(work_);
    EXPECT_TRUE(left == (std::vector<std::string>{"names.lst", "prog.vei", "prog.ves"}) ||
                left == (std::vector<std::string>{"names.lst", "prog.ves"}))
        << ::testing::PrintToString(left);
    if (fs::exists(work_file("prog.vei"))) {
      EXPECT_EQ(read_file(work_file("prog.vei")), module);
    }
    write_file(work_file("prog.vei"), module);
  }
  if (signals == 0) GTEST_SKIP() << "every run ended before the signal could be sent";
}

TEST_F(VantFaultTest, ANamedListingStaysAsFarAsItWasWritten) {
  std::string names;
  for (int i = 0; i < 400; ++i) names += "prog\n";
  write_file(work_file("names.lst"), names);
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
