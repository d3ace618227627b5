// Storage manager: block and heap checks, block queries, statistics, the usage
// histogram, the helpers and the statistics report.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/error/error.h"
#include "core/mach/mach.h"
#include "mem_fixture.h"

namespace {

using CheckTest = StorageTest;

// Neighbours in use keep freed from merging, so its own tags still show a free chunk. A failed
// check both returns its code and reports it through the handler, while the good block p adds
// nothing to the list.
TEST_F(CheckTest, ValidateOneBlock) {
  auto* p = static_cast<char*>(SM_alloc_persistent(40));
  void* left = SM_alloc_persistent(8);
  auto* freed = static_cast<char*>(SM_alloc_persistent(40));
  void* right = SM_alloc_persistent(8);
  SM_free(freed);
  EXPECT_EQ(SM_validate(p), 0);
  EXPECT_EQ(SM_validate(p + 4), SM_INVALID_ADDRESS);
  EXPECT_EQ(SM_validate(freed), SM_FREE_BLOCK);
  int on_stack = 0;
  EXPECT_EQ(SM_validate(&on_stack), SM_INVALID_ADDRESS);
  EXPECT_EQ(take_errors(), (std::vector<int32_t>{SM_INVALID_ADDRESS, SM_FREE_BLOCK, SM_INVALID_ADDRESS}));
  (void)left;
  (void)right;
}

TEST_F(CheckTest, ValidateBeforeStartUpReportsNothing) {
  SM__reset_module();
  int somewhere = 0;
  // Before the start the validators return the code without calling a handler, unlike the
  // allocators in the next test.
  EXPECT_EQ(SM_validate(&somewhere), SM_NOT_INITIALISED);
  EXPECT_EQ(SM_validate_all(), SM_NOT_INITIALISED);
  EXPECT_TRUE(recorded_errors().empty());
}

TEST_F(CheckTest, AllocationBeforeStartUp) {
  SM__reset_module();
  // With no handler set after the reset, the error is written to stderr as text. A handler may be
  // set before SM_init, and from then on the same error goes to it instead.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SM_alloc_persistent(8), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: Storage Manager called when not initialised\n");
  SM_change_error_handler(record_error);
  EXPECT_EQ(SM_alloc(8), nullptr);
  EXPECT_EQ(SM_set_mark(), -1);
  EXPECT_EQ(take_errors(), (std::vector<int32_t>{SM_NOT_INITIALISED, SM_NOT_INITIALISED}));
}

// Each step damages one thing, checks the code and restores the saved value. SM_validate_all
// returns a single code, so damage left over from one step could hide that of the next.
TEST_F(CheckTest, ValidateAllFindsOverwrittenTags) {
  EXPECT_EQ(SM_validate_all(), 0) << "untouched heap";
  const int32_t a = SM_create_area("checked", 0);
  auto* p = static_cast<char*>(SM_alloc_in_area(a, 30));
  void* t = SM_alloc(30);
  SM_alloc_persistent(30);
  EXPECT_EQ(SM_validate_all(), 0);

  char* trailer_word = p + SM_chunk_size(30) - SM_TAG_OVERHEAD;
  const int32_t saved = SM__get_word(trailer_word);
  SM__set_word(trailer_word, 12345);
  EXPECT_EQ(SM_validate_all(), SM_INVALID_TRAILER);
  EXPECT_EQ(last_error().address, p);
  EXPECT_EQ(last_error().value, 12345);
  SM__set_word(trailer_word, saved);

  // A transient link that points nowhere.
  char* link = static_cast<char*>(t) + SM_chunk_size(30 + SM_TRANSIENT_LINKS_SIZE) - SM_TAG_OVERHEAD -
               SM_TRANSIENT_LINKS_SIZE;
  // The links of a transient chunk lie between the caller's bytes and the trailer. Their address
  // is counted back from the trailer, whose place follows from a chunk size that includes the
  // links.
  void* saved_link = SM__get_pointer(link);
  int elsewhere = 0;
  SM__set_pointer(link, &elsewhere);
  EXPECT_EQ(SM_validate(t), SM_INVALID_TRAILER);
  SM__set_pointer(link, saved_link);

  // A size word grown past the block's end.
  const int32_t word = SM__size_word(p);
  // The negative sign still means in use, but the size is now close to 2 GB, which puts the
  // trailer far outside the block. The check has to notice this from the size, before it reads a
  // trailer there.
  SM__set_size_word(p, -0x7FFFFFF0);
  EXPECT_EQ(SM_validate(p), SM_INVALID_ADDRESS);
  SM__set_size_word(p, word);

  // Counts that disagree with the chunks found.
  ++area(a).n_allocs;
  // The value is the number of chunks found minus the number the counters expect, here one too
  // few. User areas count as persistent.
  EXPECT_EQ(SM_validate_all(), SM_EXTRA_PERSISTENT);
  EXPECT_EQ(last_error().value, -1);
  --area(a).n_allocs;
  ++area(SM_TRANSIENT_AREA).n_allocs;
  EXPECT_EQ(SM_validate_all(), SM_EXTRA_TRANSIENT);
  EXPECT_EQ(last_error().value, -1);
  --area(SM_TRANSIENT_AREA).n_allocs;

  // A free chunk whose back link is broken.
  void* keep = SM_alloc_in_area(a, 100);
  auto* gone = static_cast<char*>(SM_alloc_in_area(a, 100));
  SM_alloc_in_area(a, 100);
  SM_free(gone);
  // A free chunk keeps its list links in the payload, with the back link one pointer's size from
  // the start. The chunks on both sides stay in use, so gone is not merged away and these links
  // remain its own.
  void* saved_previous = SM__get_pointer(gone + sizeof(void*));
  SM__set_pointer(gone + sizeof(void*), keep);
  EXPECT_EQ(SM_validate_all(), SM_FREE_CHAIN_CORRUPT);
  EXPECT_EQ(last_error().value, 1294);
  SM__set_pointer(gone + sizeof(void*), saved_previous);
  recorded_errors().clear();
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(CheckTest, BlockQueries) {
  const int32_t a = SM_create_area("queried", 0);
  void* t = SM_alloc(10);
  void* p = SM_alloc_persistent(10);
  void* u = SM_alloc_in_area(a, 10);
  // A null pointer is a valid question with its own answers and no error. A freed block, further
  // down, gives -1, 0 and -1 and reports SM_FREE_BLOCK each time.
  const struct {
    const void* block;
    int32_t length;
    int32_t type;
    int32_t area;
    bool transient;
  } cases[] = {
      {t, 10, SM_TYPE_TRANSIENT, SM_TRANSIENT_AREA, true},
      {p, 10, SM_TYPE_PERSISTENT, SM_PERSISTENT_AREA, false},
      {u, 10, SM_TYPE_PERSISTENT, a, false},
      {nullptr, 0, SM_TYPE_NULL, SM_ANY_AREA, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SM_length(c.block), c.length);
    EXPECT_EQ(SM_ask_type(c.block), c.type);
    EXPECT_EQ(SM_ask_area(c.block), c.area);
    EXPECT_EQ(SM_is_transient(c.block), c.transient);
  }
  EXPECT_TRUE(take_errors().empty());
  void* neighbour = SM_alloc_persistent(10);
  SM_free(p);
  EXPECT_EQ(SM_length(p), -1);
  EXPECT_EQ(SM_ask_type(p), 0);
  EXPECT_EQ(SM_ask_area(p), -1);
  EXPECT_EQ(take_errors(), (std::vector<int32_t>{SM_FREE_BLOCK, SM_FREE_BLOCK, SM_FREE_BLOCK}));
  SM_free(neighbour);
}

TEST_F(CheckTest, AreaStatistics) {
  const int32_t a = SM_create_area("counted", 1024);
  SM_statistics s{};
  SM_ask_area_statistics(a, &s);
  const SM_statistics zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
  SM_alloc_in_area(a, 100);
  SM_ask_area_statistics(a, &s);
  EXPECT_EQ(s.persistent_bytes_in_use, 100u);
  EXPECT_EQ(s.persistent_bytes_with_overhead, static_cast<uint32_t>(SM_chunk_size(100)));
  EXPECT_EQ(s.persistent_allocs, 1u);
  EXPECT_EQ(s.persistent_frees, 0u);
  EXPECT_EQ(s.persistent_max_bytes, 100u);
  EXPECT_EQ(s.persistent_bytes_from_bsm, static_cast<uint32_t>(MACH_ask_allocation_size()));
  EXPECT_EQ(s.persistent_max_bytes_from_bsm, static_cast<uint32_t>(MACH_ask_allocation_size()));
  EXPECT_EQ(s.transient_allocs, 0u);

  SM_alloc(10);
  SM_alloc_persistent(20);
  // The totals run over the areas: 100 bytes of the user area and 20 of the persistent one give
  // 120 persistent bytes.
  SM_ask_statistics(&s);
  EXPECT_EQ(s.persistent_bytes_in_use, 120u);
  EXPECT_EQ(s.persistent_allocs, 2u);
  EXPECT_EQ(s.transient_bytes_in_use, 10u);
  EXPECT_EQ(s.transient_bytes_from_bsm, BSM_MEGABYTE);
  SM_ask_area_statistics(99, &s);
  EXPECT_EQ(last_error().number, SM_INVALID_AREA);
}

// Bucket i counts the sizes from bounds[i] up to but not including bounds[i + 1]. With steps of 4,
// size 5 falls in bucket 1, 9 in bucket 2 and 30 in bucket 7, while the last bucket takes whatever
// is 252 or more.
TEST_F(CheckTest, UsageHistogram) {
  int32_t bounds[64];
  for (int i = 0; i < 64; ++i) bounds[i] = 4 * i;
  int32_t counts[64];
  int32_t maximum = 7;
  SM_ask_current_usage(64, bounds, counts, &maximum, SM_TYPE_PERSISTENT, SM_KIND_IN_USE);
  EXPECT_EQ(maximum, 0);
  for (int32_t c : counts) EXPECT_EQ(c, 0);

  SM_alloc_persistent(5);
  SM_alloc_persistent(9);
  SM_alloc_persistent(9);
  SM_alloc(30);  // counted under its own size, without the links
  SM_ask_current_usage(64, bounds, counts, &maximum, SM_TYPE_PERSISTENT, SM_KIND_IN_USE);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(maximum, 9);
  SM_ask_current_usage(64, bounds, counts, &maximum, SM_TYPE_ALL, SM_KIND_IN_USE);
  EXPECT_EQ(counts[7], 1);
  EXPECT_EQ(maximum, 30);
  // One free chunk is left behind the three allocations. Free chunks are counted by their whole
  // size with tags, not by payload, so the maximum is a megabyte less the block's overhead and the
  // three chunks.
  SM_ask_current_usage(64, bounds, counts, &maximum, SM_TYPE_PERSISTENT, SM_KIND_FREE);
  EXPECT_EQ(maximum, static_cast<int32_t>((BSM_MEGABYTE - SM_BLOCK_OVERHEAD) - SM_chunk_size(5) -
                                          2 * SM_chunk_size(9)));
  EXPECT_EQ(counts[63], 1);

  SM_ask_current_usage(64, bounds, counts, &maximum, 5, SM_KIND_IN_USE);
  EXPECT_EQ(maximum, -1);
  EXPECT_EQ(last_error().number, SM_BAD_TYPE);
  SM_ask_area_current_usage(SM_TRANSIENT_AREA, 64, bounds, counts, &maximum, 4);
  EXPECT_EQ(last_error().number, SM_BAD_STATE);
  SM_ask_area_current_usage(42, 64, bounds, counts, &maximum, SM_KIND_ALL);
  EXPECT_EQ(last_error().number, SM_INVALID_AREA);
}

TEST_F(CheckTest, TrackingTablesAreEmpty) {
  std::vector<void*> callers(200 * SM_CALLERS_PER_ENTRY, &callers);
  std::vector<int32_t> counts(200, 9);
  std::vector<int32_t> bytes(200, 9);
  SM_ask_top_allocators(200, callers.data(), counts.data(), bytes.data(), SM_TYPE_PERSISTENT);
  for (void* c : callers) EXPECT_EQ(c, nullptr);
  for (int32_t c : counts) EXPECT_EQ(c, 0);
  for (int32_t b : bytes) EXPECT_EQ(b, 0);
}

TEST_F(CheckTest, ZeroingHelpers) {
  auto* p = static_cast<unsigned char*>(SM_crealloc_persistent(nullptr, 4, 8));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(SM_length(p), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0xAB, 32);
  void* neighbour = SM_alloc_persistent(8);  // forces the growth to move
  // Growing from 32 to 48 bytes keeps the old contents and clears just the 16 new bytes.
  p = static_cast<unsigned char*>(SM_crealloc_persistent(p, 6, 8));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0xAB);
  for (int i = 32; i < 48; ++i) EXPECT_EQ(p[i], 0);
  auto* t = static_cast<unsigned char*>(SM_calloc(3, 5));
  EXPECT_EQ(SM_ask_type(t), SM_TYPE_TRANSIENT);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(t[i], 0);
  t = static_cast<unsigned char*>(SM_crealloc(t, 5, 5));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(t[i], 0);
  EXPECT_TRUE(take_errors().empty());
  // A product beyond the size range is refused, not wrapped to a small block.
  EXPECT_EQ(SM_calloc_persistent(0x10000, 0x10001), nullptr);
  // In 32 bits 0x80000000 * 2 wraps to 0 and 0x10000 * 0x10001 to 65536, so the product has to be
  // checked before it is used as a size. A refusal leaves the old block with the caller.
  EXPECT_EQ(SM_crealloc(t, 0x80000000u, 2), nullptr);
  EXPECT_EQ(take_errors(), (std::vector<int32_t>{SM_BAD_SIZE, SM_BAD_SIZE}));
  EXPECT_EQ(SM_length(t), 25) << "the block is untouched";
  SM_free(neighbour);
}

// Cleared persistent blocks from a new block's untouched part are cleared only where
// the storage manager wrote: each kind of memory below must still read as zeros.
TEST_F(CheckTest, ClearedPersistentBlocksAreZeroWhateverTheMemoryHeldBefore) {
  // Two chunks of 900 KB do not fit in one megabyte, so the second needs a new block. Nearly 124
  // KB stay free behind each, enough for the small requests that follow.
  constexpr int32_t big = 900 * 1024;
  const auto all_zero = [](const void* p, int32_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
  };
  void* first = SM_alloc_persistent(big);
  auto* grown = static_cast<unsigned char*>(SM_calloc_persistent(1, big));  // a new block
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(area(SM_PERSISTENT_AREA).untouched_begin, nullptr);
  EXPECT_TRUE(all_zero(grown, big));
  void* small = SM_calloc_persistent(1, 5000);
  EXPECT_TRUE(all_zero(small, 5000));
  std::memset(small, 0xCD, 5000);
  SM_free(small);
  void* over = SM_calloc_persistent(1, 6000);  // over the freed block's bytes and beyond
  EXPECT_TRUE(all_zero(over, 6000));
  // The pattern marks the bytes that the shrink below gives back. That is nearly 500 bytes, room
  // enough for the next request of 300, which then has to clear them.
  std::memset(over, 0xEE, 6000);
  ASSERT_EQ(SM_realloc_persistent(over, 5500), over);  // gives back bytes it wrote
  void* after = SM_calloc_persistent(1, 300);
  EXPECT_TRUE(all_zero(after, 300));
  // A block that grows in place over untouched bytes and shrinks again.
  ASSERT_EQ(SM_realloc_persistent(after, 3000), after);
  std::memset(after, 0x22, 3000);
  ASSERT_EQ(SM_realloc_persistent(after, 1000), after);
  void* behind = SM_calloc_persistent(1, 1000);
  EXPECT_TRUE(all_zero(behind, 1000));
  SM_free(behind);
  SM_free(over);
  SM_free(after);
  std::memset(grown, 0xAB, big);
  SM_free(grown);  // the block is free again and waits in the one-block cache
  // The whole chunk was filled with 0xAB before it was freed, so a block taken from the cache must
  // be cleared and not treated as fresh memory.
  grown = static_cast<unsigned char*>(SM_calloc_persistent(1, big));
  EXPECT_TRUE(all_zero(grown, big));
  SM_free(grown);
  SM_free(first);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(CheckTest, StringHelpers) {
  char* c = SM_string_copy("hello");
  EXPECT_STREQ(c, "hello");
  EXPECT_EQ(SM_ask_type(c), SM_TYPE_TRANSIENT);
  char* p = SM_string_copy_persistent("");
  EXPECT_STREQ(p, "");
  EXPECT_EQ(SM_ask_type(p), SM_TYPE_PERSISTENT);
  const int32_t a = SM_create_area("strings", 0);
  char* u = SM_string_copy_in_area(a, "area");
  EXPECT_EQ(SM_ask_area(u), a);

  // The copy has n + 1 bytes whatever the length of the source: "abc" with 5 gives 6 bytes padded
  // with zeros, and "abcdef" with 2 gives "ab" and its terminator.
  char* padded = SM_string_ncopy("abc", 5);
  EXPECT_EQ(SM_length(padded), 6);
  EXPECT_EQ(std::memcmp(padded, "abc\0\0\0", 6), 0);
  char* cut = SM_string_ncopy_persistent("abcdef", 2);
  EXPECT_EQ(SM_length(cut), 3);
  EXPECT_EQ(std::memcmp(cut, "ab\0", 3), 0);

  p = SM_string_append(p, "persistent");
  EXPECT_STREQ(p, "persistent");
  EXPECT_EQ(SM_ask_type(p), SM_TYPE_PERSISTENT);
  p = SM_string_nappend(p, "-ly speaking", 3);
  EXPECT_STREQ(p, "persistent-ly");
  // Appending a piece of the string itself, while it moves.
  SM_alloc_persistent(8);
  // The source lies inside the block being resized. An append that gave up the old block first and
  // read p + 4 afterwards would read freed memory.
  p = SM_string_append(p, p + 4);
  EXPECT_STREQ(p, "persistent-lyistent-ly");

  const int32_t mark = SM_set_mark();
  char* t = SM_string_copy("tran");
  SM_alloc(8);
  t = SM_string_append(t, "sient and longer than before");
  EXPECT_STREQ(t, "transient and longer than before");
  EXPECT_EQ(SM_ask_type(t), SM_TYPE_TRANSIENT);
  EXPECT_TRUE(take_errors().empty());
  SM_free_to_mark(mark);
  // The two left are the transient strings made before the mark, c and padded.
  EXPECT_EQ(area(SM_TRANSIENT_AREA).n_allocs - area(SM_TRANSIENT_AREA).n_frees, 2u)
      << "the grown string went with its mark";

  EXPECT_EQ(SM_string_append(u, "x"), nullptr);
  EXPECT_EQ(last_error().number, SM_WRONG_AREA);
  EXPECT_EQ(SM_string_ncopy("abc", -1), nullptr);
  EXPECT_EQ(last_error().number, SM_BAD_SIZE);
}

TEST_F(CheckTest, StatisticsReport) {
  SM_create_area("reported", 0);
  SM_alloc_persistent(10);
  const std::string report =
      captured_report([](FILE* stream) { SM_custom_print_statistics(stream, std::fprintf); });
  EXPECT_EQ(report.rfind("Storage manager statistics\n==========================\n"
                         "# persistent max bytes in use 10\n# persistent bytes in use 10\n",
                         0),
            0u);
  EXPECT_NE(report.find("# transient frees 0\nArea 0 SM system transient area\n"), std::string::npos);
  EXPECT_NE(report.find("Area 1 SM system persistent area\n======================\n"
                        "# persistent bytes in use 10\n"),
            std::string::npos);
  EXPECT_NE(report.find("Area 2 reported\n======================\n# transient max bytes in use 0\n"),
            std::string::npos);
}

#ifdef SM_ASAN
TEST_F(CheckTest, OverrunsArePoisoned) {
  auto* p = static_cast<char*>(SM_alloc_persistent(10));
  // A death test makes the write in a child process, so the heap here stays intact for the next
  // check. The poison starts right behind the 10 requested bytes, not at the end of the rounded
  // chunk.
  EXPECT_DEATH(p[10] = 1, "use-after-poison");
  auto* t = static_cast<char*>(SM_alloc(10));
  EXPECT_DEATH(t[12] = 1, "use-after-poison");
  void* neighbour = SM_alloc_persistent(10);
  SM_free(p);
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
  SM_free(neighbour);
}
#endif

TEST_F(CheckTest, StartUpRegistersTheErrorTexts) {
  SM__reset_module();
  SM_init_module();
  EXPECT_STREQ(ERROR_decode(SM_OUT_OF_MEMORY), "Out of memory in Storage Manager");
  EXPECT_STREQ(ERROR_decode(SM_EXTRA_TRANSIENT),
               "Found more transient Storage Manager blocks than expected");
  EXPECT_STREQ(ERROR_decode(SM_INCONSISTENT_AREA), "SM_free_in_area called with inconsistent arguments");
  // The call returns the previous handler, which shows that SM_init_module had installed
  // SM__raise_error. The second start below leaves the handler set here in place.
  EXPECT_EQ(SM_change_error_handler(record_error), SM__raise_error);
  SM_init_module();  // once only
  EXPECT_EQ(SM_change_error_handler(record_error), record_error);
  SM__reset_module();
  ERROR__reset_module();
}

using RaiseDeathTest = StorageTest;

TEST_F(RaiseDeathTest, StartedModuleRaisesThroughTheErrorModule) {
  SM__reset_module();
  // Each child begins from the reset state made above, and its start-up does not reach this
  // process or the other child. The second child exits because SM_init has already started the
  // manager when SM_init_module is called.
  EXPECT_EXIT(
      {
        SM_init_module();
        SM_alloc_persistent(-5);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        SM_init(record_error);
        SM_init_module();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(RaiseDeathTest, OutOfMemoryWritesBothReportsFirst) {
  SM__reset_module();
  // The child inherits this limit of 1 MB, so its request for 4 MB fails. The pattern asks for the
  // block manager's report before the storage manager's.
  scoped_env limit(BSM_LIMIT_VARIABLE, "1048576");
  EXPECT_EXIT(
      {
        SM_init_module();
        SM_alloc_persistent(4 * static_cast<int32_t>(BSM_MEGABYTE));
      },
      ::testing::ExitedWithCode(1),
      "Basic Storage Manager statistics(.|\n)*Storage manager statistics(.|\n)*"
      "Area 1 SM system persistent area");
}

}  // namespace
