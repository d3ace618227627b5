// The trace-back: its line layout, the frames it writes and where it stops,
// its default stream, and the stack walks of ERROR_get_stack and
// ERROR_address_of_caller.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "core/error/trace_internal.h"

// Keeps the compiler from turning a call just made into a jump, so that
// the calling frame stays on the stack.
#define KEEP_FRAME() asm volatile("" ::: "memory")

// Checks the text of a trace-back by writing it to temporary files and matching the lines against
// one pattern, then checks the stack walk beneath it through arrays of frames and addresses.
// Helper routines that are never inlined put known frames on the stack, and KEEP_FRAME after their
// calls keeps those frames there until the walk is done. Expected addresses come from
// __builtin_return_address in the same helpers. Signal handlers and helpers hand their findings to
// the tests through file-scope variables, so a test must make the call before it reads them.
extern "C" __attribute__((noinline)) void trace_test_write_trace(FILE* stream) {
  ERROR_trace_back(stream);
  KEEP_FRAME();
}

namespace {

// A temporary file that holds one trace-back.
class TraceFile {
 public:
  // The C library deletes a tmpfile when it is closed, so the destructor leaves nothing on disk.
  TraceFile() : stream_(std::tmpfile()) {}
  ~TraceFile() { std::fclose(stream_); }
  FILE* stream() const { return stream_; }

  // Reads the whole file from its start on each call. The rewind is also what allows a stream just
  // written to be read, and it leaves nothing for the caller to flush. Line ends are dropped, and
  // an empty file gives an empty vector.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::rewind(stream_);
    char line[4096];
    while (std::fgets(line, sizeof line, stream_) != nullptr) {
      result.emplace_back(line, std::strcspn(line, "\n"));
    }
    return result;
  }

 private:
  FILE* stream_;
};

// The number is two characters wide up to 99, as in "[ 3]" and "[42]", and three digits from 100
// on. The name group is greedy, so the module is taken from the last " (" of the line and a
// routine's own parentheses stay in the name.
const std::regex kFrameLine(R"(\[([ \d]\d|\d{3})\] [0-9a-f]{16}  (.{50,}) \((.*)\))");

TEST(TraceBack, OneLinePerCallerInTheLineLayout) {
  TraceFile file;
  trace_test_write_trace(file.stream());
  std::vector<std::string> lines = file.lines();
  // The helper, the test body and at least one frame of the test framework that called it.
  ASSERT_GE(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, kFrameLine)) << lines[i];
    // Numbers start at 1. std::stoi skips the leading blank of a one-digit number, so "[ 1]" reads
    // as 1 for index 0.
    EXPECT_EQ(std::stoi(parts[1]), static_cast<int>(i) + 1);
  }
  std::smatch first;
  std::regex_match(lines[0], first, kFrameLine);
  EXPECT_EQ(first[3], "test_core_error");
  // The skip comes after the layout checks, so these run even where routines cannot be named.
  if (!ERROR__debug_info_available()) GTEST_SKIP() << "no libdw: routines are not named";
  EXPECT_TRUE(
      std::regex_match(first[2].str(),
                       std::regex(R"(trace_back_test\\trace_test_write_trace Line \d+ \+0x[0-9a-f]+ *)")))
      << lines[0];
  // The second line is the helper's caller, which is this test.
  EXPECT_NE(lines[1].find("TraceBack_OneLinePerCallerInTheLineLayout_Test::TestBody()"),
            std::string::npos)
      << lines[1];
}

TEST(TraceBack, DefaultStreamOrNothing) {
  ERROR_trace_set_output(nullptr);
  ERROR_trace_back(nullptr);  // no stream at all: nothing happens

  TraceFile file;
  ERROR_trace_set_output(file.stream());
  // A null argument selects the default stream set just above.
  trace_test_write_trace(nullptr);
  // The default is cleared before the TraceFile goes out of scope, as it would otherwise still
  // point to a closed stream.
  ERROR_trace_set_output(nullptr);
  EXPECT_FALSE(file.lines().empty());
}

// Puts depth + 1 frames of itself on the stack before it writes the trace. The barrier and the
// addition after the recursive call leave work to do on return, so the call cannot become a jump
// that reuses the frame.
__attribute__((noinline)) int trace_at_depth(int depth, FILE* stream) {
  if (depth == 0) {
    ERROR_trace_back(stream);
    return 0;
  }
  int below = trace_at_depth(depth - 1, stream);
  KEEP_FRAME();
  return below + 1;
}

TEST(TraceBack, DeepStackGives999Lines) {
  TraceFile file;
  // Makes 1101 frames of the recursion alone, from depth 1100 down to 0, which is more than the
  // 999 lines a trace-back may have.
  trace_at_depth(1100, file.stream());
  std::vector<std::string> lines = file.lines();
  ASSERT_EQ(lines.size(), 999u);
  EXPECT_TRUE(std::regex_match(lines.back(), kFrameLine)) << lines.back();
  EXPECT_EQ(lines.back().substr(0, 6), "[999] ");
}

// The count includes the entries "." and ".." and the descriptor that opendir itself holds. These
// are the same in every call, so only a comparison of two counts has a meaning. It is 0 if the
// directory cannot be opened.
int open_descriptors() {
  int count = 0;
  if (DIR* directory = opendir("/proc/self/fd")) {
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
  }
  return count;
}

TEST(TraceBack, LeavesNoFileOpen) {
  TraceFile file;
  // Taken after the temporary file is opened, so that its descriptor is in both counts.
  int before = open_descriptors();
  trace_test_write_trace(file.stream());
  EXPECT_EQ(open_descriptors(), before);
}

// Never called: only its address is used, as one that lies in a loaded module.
void known_routine() {}

TEST(FrameWalk, StopsAtNullOrUnknownAddress) {
  int on_the_stack = 0;
  const ERROR__frame known{reinterpret_cast<void*>(&known_routine), false};
  const ERROR__frame unknown{&on_the_stack, false};
  const ERROR__frame null{nullptr, false};
  struct Case {
    std::vector<ERROR__frame> frames;
    // Frame 0 is spared the module check but not the null check: {null, known} gives 0, while
    // {unknown, known} gives 2. Later on, either kind ends the count, and a known frame behind it
    // is not reached.
    int usable;
  } cases[] = {
      {{}, 0},
      {{null, known}, 0},
      {{known}, 1},
      {{unknown, known}, 2},  // frame 0 is the walking routine: not checked
      {{known, known, null, known}, 2},
      {{known, known, unknown, known}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ERROR__usable_frames(c.frames.data(), static_cast<int>(c.frames.size())), c.usable);
  }
}

// The walk is told of 64 frames, and the array has ERROR__WALK_SLACK entries beyond them.
ERROR__frame frames_in_handler[64 + ERROR__WALK_SLACK];
int frames_in_handler_count = 0;

void walk_in_handler(int) {
  frames_in_handler_count = ERROR__walk_stack(frames_in_handler, 64, __builtin_return_address(0));
}

TEST(FrameWalk, FrameStoppedBySignalIsMarked) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = walk_in_handler;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  ERROR__modules();  // as start-up builds it: a handler builds nothing
  // raise returns only after the handler has run in this thread, so the frames and their count are
  // complete on the next line.
  raise(SIGUSR1);
  // The previous action is put back before the checks, since a failed ASSERT leaves the test at
  // once.
  sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_GE(frames_in_handler_count, 4);
  // Adding the flags counts the marked frames. Just one may be marked, the one the signal stopped;
  // the others were left by ordinary calls, and frame 0 belongs to the walk made in the handler.
  int marked = 0;
  for (int i = 0; i < frames_in_handler_count; ++i) marked += frames_in_handler[i].interrupted;
  EXPECT_EQ(marked, 1);
  EXPECT_FALSE(frames_in_handler[0].interrupted);
}

FILE* handler_trace = nullptr;

void trace_in_handler(int) { ERROR_trace_back(handler_trace); }

// The trace-back of a fault must end even when the fault struck inside the
// allocator: in a signal handler it loads no library and names frames from
// the loader's names only. Run in a fresh process, where nothing has loaded
// the debugging-information library yet.
void trace_back_in_signal_handler() {
  struct sigaction action {};
  action.sa_handler = trace_in_handler;
  // The action is not restored, because this routine always ends its process.
  sigaction(SIGUSR1, &action, nullptr);
  TraceFile before_start_up;
  handler_trace = before_start_up.stream();
  // The first signal comes before any module list exists. The handler must then write nothing and
  // must not build the list.
  raise(SIGUSR1);
  if (!before_start_up.lines().empty() || ERROR__modules_built()) {
    std::fprintf(stderr, "the module list was built in the handler\n");
    std::exit(1);
  }
  TraceFile after_start_up;
  handler_trace = after_start_up.stream();
  ERROR_trace_set_output(handler_trace);  // as start-up does: builds the list
  raise(SIGUSR1);
  std::vector<std::string> lines = after_start_up.lines();
  for (const std::string& line : lines) {
    // " Line " is written only with a line number, which comes from the debugging information, so
    // its presence shows that this was read.
    if (line.find(" Line ") != std::string::npos) {
      std::fprintf(stderr, "debugging information read in the handler: %s\n", line.c_str());
      std::exit(1);
    }
  }
  // RTLD_NOLOAD yields a handle only if the library is loaded already, so the question does not
  // itself load it.
  bool libdw_loaded = dlopen("libdw.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
  std::fprintf(stderr, "%zu lines, libdw %s\n", lines.size(), libdw_loaded ? "loaded" : "absent");
  // The death test needs both the exit code 0 and the words "libdw absent" from the line printed
  // above.
  std::exit(lines.size() >= 3 && !libdw_loaded ? 0 : 1);
}

TEST(TraceBackDeathTest, InSignalHandlerUsesOnlyWhatIsAtHand) {
  // The threadsafe style starts the test program anew for the child, so a library loaded by an
  // earlier test is not there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(trace_back_in_signal_handler(), ::testing::ExitedWithCode(0), "libdw absent");
}

ERROR__symbol_info symbol(const char* object, const char* routine, int line, uintptr_t offset) {
  ERROR__symbol_info info{};
  std::snprintf(info.object, sizeof info.object, "%s", object);
  std::snprintf(info.routine, sizeof info.routine, "%s", routine);
  info.line = line;
  info.offset = offset;
  return info;
}

TEST(FrameWalk, NameColumn) {
  const std::string long_routine(60, 'r');
  struct Case {
    ERROR__symbol_info symbol;
    std::string name;
  } cases[] = {
      {symbol("", "", 0, 0), ""},  // nothing known: 50 blanks
      {symbol("alloc", "SM_alloc(int)", 0, 0x1c), "alloc\\SM_alloc(int) +0x1c"},
      {symbol("alloc", "SM_alloc(int)", 42, 4), "alloc\\SM_alloc(int) Line 42 +0x4"},
      {symbol("", "qsort", 0, 0), "qsort"},
      {symbol("x", long_routine.c_str(), 7, 0), "x\\" + long_routine + " Line 7"},
  };
  for (const Case& c : cases) {
    char line[1024];
    ERROR__format_frame(line, sizeof line, 3, 0x7f00deadbeef, "libm", c.symbol);
    // Names are filled with blanks to 50 characters and never cut: "qsort" gets 45 blanks, while
    // the long name, 2 + 60 + 7 = 69 characters, gets none.
    std::string column = c.name + std::string(c.name.size() < 50 ? 50 - c.name.size() : 0, ' ');
    EXPECT_EQ(std::string(line), "[ 3] 00007f00deadbeef  " + column + " (libm)");
  }
}

// The return address into the routine that called stack_from_inner.
void* inner_return = nullptr;

// The stored stack starts in this routine, so addresses[0] lies here and addresses[1] is where
// this routine returns to. That second address is kept in inner_return for the comparison.
__attribute__((noinline)) void stack_from_inner(int max, int* count, void** addresses) {
  ERROR_get_stack(nullptr, max, count, addresses);
  inner_return = __builtin_return_address(0);
  KEEP_FRAME();
}

// Gives the stack a known second frame. Without the barrier the call could become a jump, and
// inner_return would lie in the test instead of here.
__attribute__((noinline)) void stack_from_middle(int max, int* count, void** addresses) {
  stack_from_inner(max, count, addresses);
  KEEP_FRAME();
}

TEST(FrameWalk, GetStackStoresFramesAfterItself) {
  void* addresses[ERROR_MAX_TRACE_FRAMES + 1];
  int count = -1;
  stack_from_middle(ERROR_MAX_TRACE_FRAMES, &count, addresses);
  ASSERT_GE(count, 3);
  EXPECT_LT(count, ERROR_MAX_TRACE_FRAMES);
  EXPECT_EQ(addresses[1], inner_return);
  for (int i = 0; i < count; ++i) EXPECT_NE(GetModuleForPC(addresses[i]), nullptr);

  // The last entry holds a recognisable address, so that a write to it would show.
  void* few[3] = {nullptr, nullptr, &count};
  stack_from_middle(3, &count, few);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(few[1], inner_return);
  EXPECT_EQ(few[2], &count);  // max - 1 addresses at most

  // With max - 1 addresses at most, a max of 1 leaves room for none, and 0 must not turn into a
  // negative count.
  stack_from_middle(1, &count, few);
  EXPECT_EQ(count, 0);
  stack_from_middle(0, &count, few);
  EXPECT_EQ(count, 0);
}

void* caller_seen = nullptr;
void* caller_expected = nullptr;

// Both values are taken in the same frame, so each has to be the return address into the test that
// called this routine.
__attribute__((noinline)) void ask_caller() {
  caller_seen = ERROR_address_of_caller();
  caller_expected = __builtin_return_address(0);
  KEEP_FRAME();
}

TEST(FrameWalk, AddressOfCaller) {
  ask_caller();
  ASSERT_NE(caller_seen, nullptr);
  EXPECT_EQ(caller_seen, caller_expected);
}

}  // namespace
