// Floating-point set-up, the checked arithmetic and the report modes, observed
// through the system log of a fresh temporary directory.

#include "core/fpe/fpe.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "core/error/error.h"
#include "core/fpe/tserr.h"

namespace {

namespace fs = std::filesystem;

// Makes floating-point reports and checks what they leave in the system log, which is read from
// disk again for every count. The fixture gives each test its own directory and fresh module
// state, then calls fpinit_ with KORA_CONTINUE_ON_FPE unset, so a test starts in mode 2. A test
// picks another mode with KOFPE_force_note_flag, reports through KOFPE_message, KOFPE_checked or
// fpe_message_, and compares the "+++ " notes with the ">>> FPE error: " lines. Hooks and the
// signal handler record what they receive in file-scope variables, which the tests clear first.
const std::string divide_by_zero = "Floating Point Divide by Zero";

class FpeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fpe_test_XXXXXX").string();
    // mkdtemp writes the name it made over the X characters, so pattern is the real directory only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ERROR__reset_module();
    ERROR_set_system_log((directory_ / "fpe.log").c_str());
    ERROR_init_module();
    ERROR_set_traceback(0);
    KOFPE__reset_module();
    // Must come before fpinit_, which takes the mode from this variable at the first set-up after
    // a reset.
    unsetenv("KORA_CONTINUE_ON_FPE");
    TSERR_register_output_methods(nullptr, nullptr, nullptr);
    fpinit_();
  }

  void TearDown() override {
    TSERR_register_output_methods(nullptr, nullptr, nullptr);
    KOFPE__reset_module();
    ERROR__reset_module();
    fs::remove_all(directory_);
  }

  // A log that does not exist gives an empty vector, as the failed open leaves nothing to read.
  std::vector<std::string> log_lines() const {
    std::ifstream log(directory_ / "fpe.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  // Compares whole lines, so a note and an error line with the same text are counted apart.
  int count_lines(const std::string& line) const {
    int count = 0;
    for (const std::string& logged : log_lines()) count += logged == line;
    return count;
  }

  int count_lines_starting(const std::string& prefix) const {
    int count = 0;
    // rfind with position 0 can match only at the start of the line, so text further on is not
    // counted.
    for (const std::string& logged : log_lines()) count += logged.rfind(prefix, 0) == 0;
    return count;
  }

  int notes() const { return count_lines("+++ " + divide_by_zero); }
  int fpe_lines() const { return count_lines(">>> FPE error: " + divide_by_zero); }

  static void report_times(int times) {
    for (int i = 0; i < times; ++i) KOFPE_message(divide_by_zero.c_str());
  }

  fs::path directory_;
};

// The mode is observed by setting another and taking the previous one back.
int32_t current_mode() {
  // Setting a mode returns the one before it. The mode is "ignore" only between these two calls,
  // and no report is made there.
  const int32_t mode = KOFPE_force_note_flag(KOFPE_MODE_IGNORE);
  KOFPE_force_note_flag(mode);
  return mode;
}

TEST_F(FpeTest, ModeComesFromTheFirstSetUpOnly) {
  struct Case {
    const char* value;  // null: unset
    int32_t mode;
  };
  // Only the exact texts "1", "3" and "4" move the mode away from 2. Unset, empty, out-of-range
  // and longer values give 2, so "12" is not read as 1.
  for (const Case c : {Case{nullptr, 2}, Case{"0", 2}, Case{"5", 2}, Case{"2 ", 2}, Case{"", 2},
                       Case{"12", 2}, Case{"1", 1}, Case{"2", 2}, Case{"3", 3}, Case{"4", 4}}) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // Without the reset, every case after the first would keep the first one's mode.
    KOFPE__reset_module();
    if (c.value == nullptr) {
      unsetenv("KORA_CONTINUE_ON_FPE");
    } else {
      setenv("KORA_CONTINUE_ON_FPE", c.value, 1);
    }
    fpinit_();
    EXPECT_EQ(current_mode(), c.mode);
  }
  // The last case left mode 4. This set-up follows without a reset, so the "1" in the environment
  // is not taken.
  setenv("KORA_CONTINUE_ON_FPE", "1", 1);
  fpinit_();
  EXPECT_EQ(current_mode(), 4);
  unsetenv("KORA_CONTINUE_ON_FPE");
}

TEST_F(FpeTest, SetUpMasksEveryException) {
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  // Overflow is not among the traps enabled above, so raising it only sets its flag. Set-up then
  // has both enabled traps and a raised flag to clear.
  std::feraiseexcept(FE_OVERFLOW);
  fpinit_();
  EXPECT_EQ(fegetexcept(), 0);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
#if defined(__x86_64__)
  // Bits 7 to 12 of the SSE control register mask its six exceptions. The denormal one has no
  // standard FE_ macro, so the register is read directly.
  constexpr unsigned all_masks_with_denormal = 0x1F80;
  EXPECT_EQ(_mm_getcsr() & all_masks_with_denormal, all_masks_with_denormal);
#endif
}

TEST_F(FpeTest, CheckedArithmeticReportsAndYieldsZero) {
  // volatile makes the operations happen at run time, where they set the exception flags, instead
  // of being folded by the compiler. static lets the lambdas use the values without a capture,
  // which they need to convert to plain function pointers.
  static volatile double zero = 0.0;
  static volatile double huge = std::numeric_limits<double>::max();
  static volatile double tiny = std::numeric_limits<double>::min();
  static volatile double minus_one = -1.0;
  struct Case {
    const char* name;
    double (*compute)();
    const char* report;  // null: no report, the result stands
  };
  const Case cases[] = {
      {"divide", [] { return 1.0 / zero; }, "Floating Point Divide by Zero"},
      {"zero by zero", [] { return zero / zero; }, "Floating Point Invalid Operation"},
      {"square root", [] { return std::sqrt(static_cast<double>(minus_one)); },
       "Floating Point Invalid Operation"},
      {"overflow", [] { return huge * 4.0; }, "Floating Point Overflow"},
      {"underflow", [] { return tiny * tiny; }, nullptr},
      {"inexact", [] { return minus_one / 3.0; }, nullptr},
      {"plain", [] { return 2.5; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows from case to case, so each case is judged by the difference.
    const int lines_before = count_lines_starting(">>> FPE error: ");
    const int notes_before = count_lines_starting("+++ ");
    const double result = KOFPE_checked(c.compute);
    if (c.report == nullptr) {
      // Underflow and inexact results are not reported: the value must equal the one computed
      // without the check.
      EXPECT_EQ(result, c.compute());
      EXPECT_EQ(count_lines_starting(">>> FPE error: "), lines_before);
      EXPECT_EQ(count_lines_starting("+++ "), notes_before);
      continue;
    }
    EXPECT_EQ(result, 0.0);
    EXPECT_EQ(count_lines_starting("+++ "), notes_before + 1);
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    // A report writes its note first and its error line second, so they are the last two lines of
    // the log.
    EXPECT_EQ(lines[lines.size() - 2], std::string("+++ ") + c.report);
    EXPECT_EQ(lines.back(), std::string(">>> FPE error: ") + c.report);
  }
}

TEST_F(FpeTest, NoteModeCountsNotesAndLinesUpToTheirLimits) {
  struct Step {
    int reports;  // made in this step
    int notes;    // in the log after it
    int lines;
  };
  // Notes stop after 9 reports and error lines after 199. Reports 1 to 9 write both, the tenth
  // adds only a line (9 and 10), 189 more bring the lines to 199, and the 200th adds neither.
  for (const Step s : {Step{1, 1, 1}, Step{8, 9, 9}, Step{1, 9, 10}, Step{189, 9, 199}, Step{1, 9, 199},
                       Step{50, 9, 199}}) {
    report_times(s.reports);
    EXPECT_EQ(notes(), s.notes);
    EXPECT_EQ(fpe_lines(), s.lines);
  }
}

TEST_F(FpeTest, ReportsAreCountedInEveryMode) {
  KOFPE_force_note_flag(KOFPE_MODE_IGNORE);
  // Ignored reports write nothing but still use up the nine notes.
  report_times(9);
  EXPECT_EQ(fpe_lines(), 0);
  KOFPE_force_note_flag(KOFPE_MODE_NOTE);
  report_times(1);  // the tenth report: past the notes, within the lines
  EXPECT_EQ(notes(), 0);
  EXPECT_EQ(fpe_lines(), 1);
}

std::vector<std::pair<std::string, int32_t>> offered;
bool decode_deals_with_it = false;

void record_report(const char* message, int32_t number) { offered.emplace_back(message, number); }
bool decode_hook(int32_t, const char*) { return decode_deals_with_it; }

TEST_F(FpeTest, HookModeNotesEveryReportAndOffersIt) {
  offered.clear();
  decode_deals_with_it = false;
  TSERR_register_output_methods(nullptr, record_report, decode_hook);
  KOFPE_force_note_flag(KOFPE_MODE_NOTE_AND_HOOKS);
  // Twelve is above the nine notes of the plain note mode, so this also shows that the limit does
  // not hold here.
  report_times(12);
  EXPECT_EQ(notes(), 12);
  EXPECT_EQ(fpe_lines(), 0);
  ASSERT_EQ(offered.size(), 12u);
  EXPECT_EQ(offered[0], std::make_pair(divide_by_zero, int32_t{1}));
  // Once the decode hook returns true, the report hook is passed over: the thirteenth report
  // leaves the list at 12.
  decode_deals_with_it = true;
  report_times(1);
  EXPECT_EQ(offered.size(), 12u);
}

std::vector<int> signals_seen;
int record_signal(int signal_number) {
  signals_seen.push_back(signal_number);
  return 1;
}
jmp_buf fatal_jump;

TEST_F(FpeTest, FatalModeRaisesErrorEight) {
  signals_seen.clear();
  ERROR_set_signal_handler(record_signal);
  KOFPE_force_note_flag(KOFPE_MODE_FATAL);
  const int32_t handle =
      ERROR_set_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&fatal_jump));
  // The handler jumps to fatal_jump, so the buffer must be filled here before the report is made.
  // The raise comes back as a second, non-zero return of setjmp, which skips the block.
  if (setjmp(fatal_jump) == 0) {
    report_times(1);
    ADD_FAILURE() << "the raise returned";
  }
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(ERROR_ask_failure_code(), 8);
  char file[ERROR_FILE_NAME_SIZE];
  char message[ERROR_MESSAGE_SIZE];
  int32_t line = 0;
  ERROR_ask_last_error(file, &line, message);
  EXPECT_EQ(message, divide_by_zero);
  EXPECT_EQ(signals_seen, std::vector<int>{8});
  EXPECT_EQ(count_lines("+++ " + divide_by_zero), 1);
}

TEST_F(FpeTest, FatalModeWithoutHandlerEndsTheRun) {
  KOFPE_force_note_flag(KOFPE_MODE_FATAL);
  // The report is made in a child process, so the exit does not end the test program.
  EXPECT_EXIT(report_times(1), testing::ExitedWithCode(1), "Failed to handle error condition");
}

TEST_F(FpeTest, DisableAndEnablePair) {
  KOFPE_force_note_flag(KOFPE_MODE_NOTE_AND_HOOKS);
  KOFPE_disable_fpe_errors();
  // The second call must not save "ignore" as the mode to return to. The calls are not counted
  // either: one enable undoes both, and a further enable changes nothing.
  KOFPE_disable_fpe_errors();
  EXPECT_EQ(current_mode(), KOFPE_MODE_IGNORE);
  report_times(1);
  EXPECT_EQ(notes(), 0);
  KOFPE_enable_fpe_errors();
  EXPECT_EQ(current_mode(), KOFPE_MODE_NOTE_AND_HOOKS);
  KOFPE_enable_fpe_errors();
  EXPECT_EQ(current_mode(), KOFPE_MODE_NOTE_AND_HOOKS);
}

TEST_F(FpeTest, CountedMessageIsBoundedToTheRecord) {
  struct Case {
    int32_t length;
    std::string expected;
  };
  for (const Case& c : {Case{5, "mmmmm"}, Case{132, std::string(132, 'm')},
                        Case{200, std::string(132, 'm')}, Case{-1, ""}}) {
    SCOPED_TRACE(c.length);
    CMSG text;
    // The whole array is filled, which leaves no terminator, so only the length can end the text.
    // Lengths are held between 0 and 132: 200 gives 132 characters and -1 gives none.
    std::fill(std::begin(text.text), std::end(text.text), 'm');
    text.length = c.length;
    // Lengths 132 and 200 give the same line, so the test looks for one more of it and not for a
    // fixed number.
    const int before = count_lines(">>> FPE error: " + c.expected);
    fpe_message_(&text);
    EXPECT_EQ(count_lines(">>> FPE error: " + c.expected), before + 1);
  }
}

}  // namespace
