// Storage manager reports: the size histograms, the full and per-area reports,
// the summary line and the allocator reports written on the standard output and
// into the system log.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/error/error.h"
#include "core/error/trace_back.h"
#include "core/mem/sm_internal.h"
#include "mem_fixture.h"
#include "support/raise_catcher.h"

// A caller whose symbol is in the old function-name encoding: the reports show
// it decoded.
extern "C" void bar__3FooFi() {}

namespace {

using ReportTest = StorageTest;

// Always asks for the persistent type, so it serves persistent and user areas; the transient
// histogram needs a direct call.
std::string usage_of(int32_t area, bool linear, int32_t kind) {
  return captured_report([&](FILE* stream) {
    SM__print_usage(stream, std::fprintf, area, linear, SM_TYPE_PERSISTENT, kind);
  });
}

// The titles of a report's histograms, in order.
std::vector<std::string> histogram_titles(const std::string& report) {
  // Finds each line that ends in " memory" and steps back to the newline before it. A line "mine
  // in use memory" yields "mine in use"; a title on the very first line has no newline before it
  // and starts at 0.
  std::vector<std::string> titles;
  for (size_t at = report.find(" memory\n"); at != std::string::npos;
       at = report.find(" memory\n", at + 1)) {
    const size_t line_end = report.rfind('\n', at);
    const size_t from = line_end == std::string::npos ? 0 : line_end + 1;
    titles.push_back(report.substr(from, at - from));
  }
  return titles;
}

// What an SM__report_printf report writes on the standard output and into the system log.
struct echoed_report {
  std::string out;
  std::string log;
};
template <typename Report>
echoed_report echoed(Report report) {
  // The catcher has to exist before the report runs and until its log has been read, since it is
  // what collects the system log text.
  RaiseCatcher catcher;
  testing::internal::CaptureStdout();
  report();
  echoed_report written;
  written.out = testing::internal::GetCapturedStdout();
  written.log = catcher.log();
  return written;
}

TEST_F(ReportTest, HistogramStopsAtTheLargestSize) {
  struct histogram_case {
    int32_t largest;
    bool linear;
    const char* expected;
  };
  // Linear buckets are four wide; doubling ones start 0-3, 4-7, 8-15 and double from there, four
  // to a row. The last bucket printed is cut at the largest size, so 40 shows as 32-40 instead of
  // 32-63, and 16, the first value of its bucket, shows as 16-16.
  const histogram_case cases[] = {
      {3, true, "      0-      3:    1\n\n"},
      {10, true, "      0-      3:    0       4-      7:    0       8-     10:    1\n\n"},
      {40, false,
       "      0-      3:    0       4-      7:    0       8-     15:    0      16-     31:    0 \n"
       "     32-     40:    1\n\n"},
      {16, false,
       "      0-      3:    0       4-      7:    0       8-     15:    0 "
       "     16-     16:    1\n\n"},
  };
  for (const histogram_case& c : cases) {
    // A new area for each case holds exactly one block, so every bucket but the last must count 0.
    const int32_t area = SM_create_area("sized", 0);
    SM_alloc_in_area(area, c.largest);
    EXPECT_EQ(usage_of(area, c.linear, SM_KIND_IN_USE), std::string("sized in use memory\n") + c.expected)
        << "largest " << c.largest;
    SM_free_area(area);
  }
}

TEST_F(ReportTest, HistogramCountsSizesBeyondTheLastBucketInIt) {
  const int32_t area = SM_create_area("large", 0);
  // The linear histogram ends with the bucket that starts at 252, so 300 and 1000 are both counted
  // there and its upper bound becomes 1000. The doubling one still separates them, into 256-511
  // and 512-1000.
  for (const int32_t n : {1, 2, 300, 1000}) SM_alloc_in_area(area, n);
  const std::string linear = usage_of(area, true, SM_KIND_IN_USE);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(linear.rfind("large in use memory\n      0-      3:    2       4-", 0), 0u) << linear;
  EXPECT_NE(linear.find("    244-    247:    0     248-    251:    0     252-   1000:    2\n\n"),
            std::string::npos)
      << linear;
  const std::string doubling = usage_of(area, false, SM_KIND_IN_USE);
  EXPECT_NE(doubling.find("    256-    511:    1 \n    512-   1000:    1\n\n"), std::string::npos)
      << doubling;
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(ReportTest, FreeHistogramAndTitles) {
  const int32_t area = SM_create_area("freed", 0);
  void* p = SM_alloc_in_area(area, 24);
  // This second block stays in use, so the freed one is still found at its own size of 24, in the
  // 24-27 bucket.
  SM_alloc_in_area(area, 8);
  SM_free(p);
  // The space after the count is part of the match: it shows that further buckets follow, so the
  // area also has a larger free chunk.
  EXPECT_NE(usage_of(area, true, SM_KIND_FREE).find("     24-     27:    1 "), std::string::npos);
  EXPECT_EQ(captured_report([](FILE* stream) {
              SM__print_usage(stream, std::fprintf, SM_ANY_AREA, true, SM_TYPE_TRANSIENT, SM_KIND_IN_USE);
            }),
            "Transient in use memory\n      0-      0:    0\n\n")
      << "no transient block: the largest size is 0";
}

TEST_F(ReportTest, FullReportEndsWithThePersistentHistograms) {
  // An area that never held a block is still listed, with all its counters at 0.
  SM_create_area("unused", 0);
  SM_alloc_persistent(100);
  const std::string report =
      captured_report([](FILE* stream) { SM_custom_print_statistics(stream, std::fprintf); });
  EXPECT_NE(report.find("Area 2 unused\n======================\n"
                        "# transient max bytes in use 0\n# transient bytes in use 0\n"
                        "# transient bytes with overhead 0\n# transient max bytes from BSM 0\n"
                        "# transient bytes from BSM 0\n# transient allocs 0\n"
                        "# transient frees 0\nPersistent in use memory\n"),
            std::string::npos)
      << report;
  // Each title comes twice because the linear histogram is followed by the doubling one, first for
  // blocks in use and then for free ones.
  EXPECT_EQ(histogram_titles(report), (std::vector<std::string>{"Persistent in use", "Persistent in use",
                                                                "Persistent free", "Persistent free"}));
  // The one block of 100 bytes ends both histograms: the linear one in a bucket 100-100, the
  // doubling one in 64-127 cut to 64-100.
  EXPECT_NE(report.find("     96-     99:    0     100-    100:    1\n\nPersistent in use memory\n"
                        "      0-      3:    0       4-      7:    0       8-     15:    0 "
                        "     16-     31:    0 \n     32-     63:    0      64-    100:    1\n\n"
                        "Persistent free memory\n"),
            std::string::npos)
      << report;
}

TEST_F(ReportTest, AreaReport) {
  const int32_t area = SM_create_area("mine", 0);
  SM_alloc_in_area(area, 5);
  const std::string report =
      captured_report([&](FILE* stream) { SM_custom_print_area_statistics(stream, std::fprintf, area); });
  EXPECT_EQ(histogram_titles(report),
            (std::vector<std::string>{"mine in use", "mine in use", "mine free", "mine free"}));
  // Both histograms read the same for 5 bytes, since the linear and doubling buckets differ only
  // from 8 upwards.
  EXPECT_EQ(report.rfind("mine in use memory\n      0-      3:    0       4-      5:    1\n\n"
                         "mine in use memory\n      0-      3:    0       4-      5:    1\n\n",
                         0),
            0u)
      << report;

  // No area has the number 77. The report is still written, with a placeholder name, an upper
  // bound of -1 and a count of 0.
  const std::string freed =
      captured_report([](FILE* stream) { SM_custom_print_area_statistics(stream, std::fprintf, 77); });
  EXPECT_EQ(freed.rfind("** Unknown name ** in use memory\n      0-     -1:    0\n\n", 0), 0u) << freed;
  // Accepts any number of errors as long as each one is about the invalid area.
  for (const int32_t number : take_errors()) EXPECT_EQ(number, SM_INVALID_AREA);
}

TEST_F(ReportTest, TerseLineGoesToStandardOutputAndTheLog) {
  SM_alloc_persistent(10);
  SM_alloc(7);
  // The totals are the requested bytes, 10 and 7, without block overhead.
  const echoed_report written = echoed([] { SM_print_terse_statistics(); });
  const char* line = "Storage manager, bytes in use: 10 persistent 7 transient\n";
  EXPECT_EQ(written.out, line);
  EXPECT_EQ(written.log, line);
}

TEST_F(ReportTest, EchoGoesToTheErrorStreamWithoutALog) {
  // After the reset no log is set up, so the copy meant for it must appear on the error stream.
  // The echoed() helper is no use here because its catcher supplies a log.
  ERROR__reset_module();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  SM__report_printf("%s %d\n", "echo", 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "echo 4\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "echo 4\n");
}

// The closing frame follows the opening one directly, so a report compared with this text must
// list no entry at all.
constexpr const char* top_allocators_frames =
    "\n****************************\n* Reporting top allocators *\n"
    "****************************\n\n"
    "\n****************************\n* End top allocators report*\n"
    "****************************\n\n";

TEST_F(ReportTest, AllocatorReportsShowTheirFrames) {
  const int32_t area = SM_create_area("tracked", 0);
  SM_alloc_in_area(area, 40);
  // std::function lets a lambda with a capture and one without share an array; their own types
  // differ.
  const std::function<void()> reports[] = {[] { SM_print_top_allocators(SM_TYPE_PERSISTENT); },
                                           [area] { SM_print_top_allocators_in_area(area); }};
  for (const auto& report : reports) {
    const echoed_report written = echoed(report);
    EXPECT_EQ(written.out, top_allocators_frames);
    EXPECT_EQ(written.log, top_allocators_frames);
  }
}

// A large, zero or negative count must neither fail nor change the text. The total of 12 is the
// requested size, without the links or other overhead.
TEST_F(ReportTest, TopTransientUsersCapsTheCount) {
  SM_alloc(12);
  const std::string expected =
      "\n*******************************************\n"
      "* Reporting top users of Transient Memory\n"
      "* (These are often memory leaks!!)\n"
      "* Total transient bytes in use: 12 \n"
      "*******************************************\n\n"
      "***************************************\n"
      "* End top transient allocators report\n"
      "***************************************\n\n";
  for (const int32_t n : {200, 500, 0, -3}) {
    const echoed_report written = echoed([n] { SM_print_top_transient_users(n); });
    EXPECT_EQ(written.out, expected) << n;
    EXPECT_EQ(written.log, expected) << n;
  }
}

// A caller whose routine name fills a little under half of a report line.
void a_caller_whose_name_fills_half_a_line() {}
// Table and expected text both use this one address, so they cannot disagree about the name.
void* const long_named_caller = reinterpret_cast<void*>(&a_caller_whose_name_fills_half_a_line);

// Expected names come from the same lookup as the report's, so the tests do not depend on how the
// platform spells a symbol. The buffer must hold ERROR_TRACE_NAME_SIZE characters.
std::string name_of(void* address) {
  char name[ERROR_TRACE_NAME_SIZE];
  ERROR_routine_name(address, name);
  return name;
}

echoed_report entries_written(const SM__allocator_table& table, int32_t n, SM__caller_layout layout) {
  return echoed([&] { SM__print_allocator_entries(table, n, layout); });
}

TEST_F(ReportTest, AllocatorEntriesOfATable) {
  SM__allocator_table table{};
  table.counts[1] = 3;
  table.bytes[1] = 48;
  // The callers of all entries lie in one flat array, SM_CALLERS_PER_ENTRY slots to an entry, so
  // entry 1 starts at that offset.
  void** second = &table.callers[1 * SM_CALLERS_PER_ENTRY];
  second[0] = reinterpret_cast<void*>(&SM_alloc);
  // Slots 1, 3 and 4 stay null. The expected text has no doubled separators, so empty slots must
  // be skipped rather than end the list.
  second[2] = reinterpret_cast<void*>(&SM_free);
  second[5] = reinterpret_cast<void*>(&bar__3FooFi);
  const std::string alloc = name_of(second[0]);
  const std::string free = name_of(second[2]);
  // An empty name would make the expected text below meaningless, so the test stops here.
  ASSERT_FALSE(alloc.empty());

  const echoed_report joined = entries_written(table, SM_REPORT_MAX_ENTRIES, SM__caller_layout::joined);
  EXPECT_EQ(joined.out, alloc + "/" + free + "/Foo::bar(int) 3 blocks (48 bytes)\n")
      << "entry 0 is empty";
  EXPECT_EQ(joined.log, joined.out);
  EXPECT_EQ(entries_written(table, SM_REPORT_MAX_ENTRIES, SM__caller_layout::one_per_line).out,
            alloc + "\n" + free + "\nFoo::bar(int)\n 3 blocks (48 bytes)\n\n");
  // With n at 1 only the empty entry 0 is looked at, and the filled entry 1 must not show.
  EXPECT_EQ(entries_written(table, 1, SM__caller_layout::joined).out, "")
      << "entries beyond n are not read";
}

TEST_F(ReportTest, JoinedCallersWrapBeforeTheLineGetsLong) {
  SM__allocator_table table{};
  table.counts[0] = 1;
  table.bytes[0] = 8;
  // Every slot gets the same long name, so where a line breaks depends only on its length.
  std::fill(table.callers, table.callers + SM_CALLERS_PER_ENTRY, long_named_caller);
  const std::string name = name_of(long_named_caller);
  // Two names and their separators fit in 150 characters, a third does not.
  ASSERT_GT(name.size(), 50u) << name;
  // At the shortest allowed length, 51, two names with their slashes take 104 characters and three
  // take 156. At the longest, 69, two take 140. The break therefore comes after the second name
  // for every length between.
  ASSERT_LT(name.size(), 70u) << name;
  const std::string wrap = "\n          ";
  // Six names make three lines of two. The slash stays at the end of a broken line, and the last
  // name is followed by the counts instead of a slash.
  EXPECT_EQ(entries_written(table, 1, SM__caller_layout::joined).out,
            name + "/" + name + "/" + wrap + name + "/" + name + "/" + wrap + name + "/" + name +
                " 1 blocks (8 bytes)\n");
}

}  // namespace
