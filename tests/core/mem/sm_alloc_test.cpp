// Storage manager: chunk sizes and tags, free-list choice and coalescing, whole
// blocks going back, resizing in place, memalign, areas, options and the errors.
#include <cstring>
#include <string>

#include "core/mach/mach.h"
#include "mem_fixture.h"

namespace {

using AllocTest = StorageTest;

// A user area with a fresh block, so that consecutive chunks lie side by side.
int32_t fresh_area() { return SM_create_area("test area", 0); }

// Each round measures a chunk from outside: nothing has been freed, so q lies straight behind p
// and their distance is p's whole chunk, tags included. A request is rounded up to the granule
// before the tags are added, so 100 becomes 104 and 257 becomes 264, while 256 stays as it is.
TEST_F(AllocTest, RequestSizesAgainstChunkSizes) {
  const int32_t a = fresh_area();
  const struct {
    int32_t request;
    int64_t chunk;
  } cases[] = {
      {1, SM_MIN_CHUNK},
      {static_cast<int32_t>(SM_MIN_PAYLOAD), SM_MIN_CHUNK},
      {static_cast<int32_t>(SM_MIN_PAYLOAD) + 1, SM_MIN_CHUNK + SM_GRANULE},
      {100, 104 + SM_TAG_OVERHEAD},
      {256, 256 + SM_TAG_OVERHEAD},
      {257, 264 + SM_TAG_OVERHEAD},
      {4096, 4096 + SM_TAG_OVERHEAD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SM_chunk_size(c.request), c.chunk) << c.request;
    const uint32_t before = area(a).bytes_with_overhead;
    auto* p = static_cast<char*>(SM_alloc_in_area(a, c.request));
    auto* q = static_cast<char*>(SM_alloc_in_area(a, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(q - p, c.chunk) << c.request;
    EXPECT_EQ(area(a).bytes_with_overhead - before, c.chunk + SM_MIN_CHUNK) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % SM_GRANULE, 0u);
    // A chunk in use keeps the exact request, negated, in its size word: 100 is stored as -100,
    // not -104. The sign tells it from a free chunk, whose word is a positive payload size, and
    // the fixture's trailer() relies on that to find the last word.
    EXPECT_EQ(size_word(p), -c.request);
    EXPECT_EQ(trailer(p), SM_area_tag(a));
  }
  void* persistent = SM_alloc_persistent(10);
  EXPECT_EQ(trailer(persistent), -345679);
  EXPECT_EQ(SM_length(persistent), 10);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(AllocTest, ZeroAndNullDoNothing) {
  EXPECT_EQ(SM_alloc_persistent(0), nullptr);
  EXPECT_EQ(SM_alloc(0), nullptr);
  SM_free(nullptr);
  // No user area exists yet, so 3 is not a valid id. The null pointer has to be accepted before
  // the area is looked up, or this would report SM_INVALID_AREA.
  SM_free_in_area(3, nullptr);
  EXPECT_TRUE(take_errors().empty());
  EXPECT_EQ(area(SM_PERSISTENT_AREA).n_allocs, 0u);
}

// The checks lean on exact addresses, so the order of allocation matters: left, middle and right
// lie side by side, and guard keeps right from merging with the free rest of the block. Small free
// chunks are listed by payload divided by 8, which puts the 104-byte payload of middle on list 13.
TEST_F(AllocTest, FreeListChoiceSplittingAndCoalescing) {
  const int32_t a = fresh_area();
  constexpr int32_t list_104 = 104 / 8;
  void* left = SM_alloc_in_area(a, 64);
  auto* middle = static_cast<char*>(SM_alloc_in_area(a, 100));
  void* right = SM_alloc_in_area(a, 64);
  void* guard = SM_alloc_in_area(a, 8);
  SM_free(middle);
  EXPECT_EQ(list_length(a, list_104), 1) << "payload 104 with both neighbours in use";
  EXPECT_EQ(SM_alloc_in_area(a, 100), middle) << "an exact list is taken first";
  SM_free(middle);

  // A smaller request splits the next list that leaves a whole free chunk.
  EXPECT_EQ(SM_alloc_in_area(a, 40), middle);
  // What remains after the split must carry its own tags. With 8 bytes of tags the chunk of 112 is
  // cut into 48 and 64, and the free part has a payload of 64 - 8 = 56, the same as 104 - 48,
  // which belongs on list 7.
  const int64_t rest = 104 - SM_chunk_size(40);
  EXPECT_EQ(list_length(a, list_104), 0);
  EXPECT_EQ(list_length(a, static_cast<int32_t>(rest / 8)), 1);
  EXPECT_EQ(size_word(middle + SM_chunk_size(40)), rest);
  SM_free(middle);
  EXPECT_EQ(list_length(a, list_104), 1) << "the pieces merge again";

  SM_free(left);
  // Left has already joined middle, so freeing right makes one chunk of all three, starting at
  // left. The inner tags turn into payload and one pair remains: with 8 bytes of tags that is 72 +
  // 112 + 72 - 8 = 248.
  SM_free(right);
  EXPECT_EQ(list_length(a, list_104), 0);
  EXPECT_EQ(size_word(left), 2 * SM_chunk_size(64) + SM_chunk_size(100) - SM_TAG_OVERHEAD);
  EXPECT_EQ(trailer(left), size_word(left));
  EXPECT_EQ(SM_validate_all(), 0);
  SM_free(guard);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(AllocTest, LargeListPrefersAnExactFit) {
  const int32_t a = fresh_area();
  void* keep[6];
  void* big[3];
  for (int i = 0; i < 3; ++i) {
    // Each big chunk sits between two small ones that stay in use, so the freed chunks of 1000,
    // 1008 and 1016 bytes cannot merge. The one of 1016 could serve the later request too, but the
    // exact size has to win.
    keep[2 * i] = SM_alloc_in_area(a, 8);
    big[i] = SM_alloc_in_area(a, 1000 + 8 * i);
    keep[2 * i + 1] = SM_alloc_in_area(a, 8);
  }
  for (void* p : big) SM_free(p);
  EXPECT_EQ(SM_alloc_in_area(a, 1008), big[1]);
  EXPECT_EQ(SM_validate_all(), 0);
  (void)keep;
}

// Freeing the last chunk of a persistent block takes the block out of the area's pool at once. The
// transient area keeps one wholly free block, counted in whole_free_kept, so the next request gets
// the same address again.
TEST_F(AllocTest, WholeBlocksGoBackExceptTheLastTransientOne) {
  void* p = SM_alloc_persistent(100);
  EXPECT_EQ(pool_of_area(SM_PERSISTENT_AREA).n_blocks, 1u);
  EXPECT_EQ(pool_of_area(SM_PERSISTENT_AREA).n_bytes, BSM_MEGABYTE) << "system areas grow by megabytes";
  SM_free(p);
  EXPECT_EQ(pool_of_area(SM_PERSISTENT_AREA).n_blocks, 0u);

  void* t = SM_alloc(100);
  SM_free(t);
  EXPECT_EQ(pool_of_area(SM_TRANSIENT_AREA).n_blocks, 1u);
  EXPECT_EQ(area(SM_TRANSIENT_AREA).whole_free_kept, 1u);
  EXPECT_EQ(SM_alloc(100), t);
  EXPECT_EQ(SM_validate_all(), 0);
}

// Growth by megabytes until the area holds 4 MB; then a request a megabyte would hold
// grows it by a huge page, on its boundary, and a larger one still by whole megabytes.
TEST_F(AllocTest, AGrownSystemAreaGrowsByHugePages) {
  const auto pool_bytes = [] { return pool_of_area(SM_PERSISTENT_AREA).n_bytes; };
  const int32_t page = 16 * 1024;
  std::vector<void*> chunks;
  while (pool_bytes() < 4 * BSM_MEGABYTE) chunks.push_back(SM_alloc_persistent(page));
  EXPECT_EQ(pool_of_area(SM_PERSISTENT_AREA).n_blocks, 4u);
  // The loop below ends with the first allocation that changes the pool size, so the last chunk in
  // the vector lies in the newly added block.
  const uint32_t held = pool_bytes();
  while (pool_bytes() == held) chunks.push_back(SM_alloc_persistent(page));
  ASSERT_NE(BSM__pool_locate_block_p(chunks.back()), nullptr);
  const BSM_block huge = *BSM__pool_locate_block_p(chunks.back());
  EXPECT_EQ(huge.size, BSM_HUGE_PAGE);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(huge.start) % BSM_HUGE_PAGE, 0u);

  const auto large = static_cast<int32_t>(2 * BSM_MEGABYTE + BSM_MEGABYTE / 2);
  chunks.push_back(SM_alloc_persistent(large));
  EXPECT_EQ(BSM__pool_locate_block_p(chunks.back())->size, 3 * BSM_MEGABYTE);
  for (void* chunk : chunks) SM_free(chunk);
  EXPECT_EQ(pool_of_area(SM_PERSISTENT_AREA).n_blocks, 0u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(AllocTest, UserAreasGrowInDoublingSteps) {
  const int32_t a = SM_create_area("stepped", 1024);
  EXPECT_EQ(area(a).chunk_size, MACH_ask_allocation_size());
  std::vector<void*> blocks;
  // These are 2,400,000 bytes, enough to push the step beyond its first value. Freeing the whole
  // area later puts the step back but leaves the id valid.
  for (int i = 0; i < 40; ++i) blocks.push_back(SM_alloc_in_area(a, 60000));
  EXPECT_GT(area(a).chunk_size, MACH_ask_allocation_size());
  EXPECT_EQ(SM_validate_all(), 0);
  SM_free_all_in_area(a);
  EXPECT_EQ(area(a).chunk_size, MACH_ask_allocation_size());
  EXPECT_EQ(pool_of_area(a).n_blocks, 0u);
  EXPECT_EQ(area(a).bytes_in_use, 0u);
  EXPECT_NE(SM_alloc_in_area(a, 10), nullptr);
  EXPECT_EQ(SM_validate_all(), 0);
}

// A request whose block, tags and sentinels would exactly fill one growth step
// (a megabyte for the system areas, the chunk size for a user area).
TEST_F(AllocTest, RequestsThatExactlyFillAGrowthStepAreServed) {
  const int32_t step_area = SM_create_area("one step", 1024);
  // These are the bytes of a block that a single request cannot use: the block's own overhead and
  // one chunk's tags. A transient chunk also carries its links, so its case below asks for that
  // much less.
  constexpr auto tags_and_sentinels = static_cast<int32_t>(SM_BLOCK_OVERHEAD + SM_TAG_OVERHEAD);
  const int32_t fill_megabyte = static_cast<int32_t>(BSM_MEGABYTE) - tags_and_sentinels;
  const int32_t fill_chunk = MACH_ask_allocation_size() - tags_and_sentinels;
  const struct {
    const char* what;
    void* (*alloc)(int32_t area, int32_t n);
    int32_t area;
    int32_t n;
  } cases[] = {
      {"persistent", [](int32_t, int32_t n) { return SM_alloc_persistent(n); }, SM_PERSISTENT_AREA,
       fill_megabyte},
      {"transient", [](int32_t, int32_t n) { return SM_alloc(n); }, SM_TRANSIENT_AREA,
       fill_megabyte - static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE)},
      {"user area", SM_alloc_in_area, step_area, fill_chunk},
  };
  for (const auto& c : cases) {
    auto* p = static_cast<char*>(c.alloc(c.area, c.n));
    ASSERT_NE(p, nullptr) << c.what;
    p[c.n - 1] = 1;
    EXPECT_EQ(SM_ask_area(p), c.area) << c.what;
  }
  EXPECT_TRUE(take_errors().empty());
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(AllocTest, ResizeInPlace) {
  auto* p = static_cast<char*>(SM_alloc_persistent(20));
  void* guard = SM_alloc_persistent(8);
  std::memset(p, 'a', 20);
  // The same chunk: only the recorded size changes.
  const uint32_t overhead = area(SM_PERSISTENT_AREA).bytes_with_overhead;
  // Both 20 and 24 bytes round to 24, so the chunk need not change, and guard stops p from growing
  // past it in any case.
  EXPECT_EQ(SM_realloc_persistent(p, 24), p);
  EXPECT_EQ(size_word(p), -24);
  EXPECT_EQ(area(SM_PERSISTENT_AREA).bytes_with_overhead, overhead);
  EXPECT_EQ(area(SM_PERSISTENT_AREA).bytes_in_use, 24u + 8u);

  // Shrinking by at least a whole chunk gives the tail back.
  auto* q = static_cast<char*>(SM_alloc_persistent(200));
  void* guard2 = SM_alloc_persistent(8);
  EXPECT_EQ(SM_realloc_persistent(q, 100), q);
  // 100 rounds to 104, so the chunks differ by 200 - 104 = 96 bytes. The free tail needs 8 of them
  // for its tags, leaving 88.
  EXPECT_EQ(size_word(q + SM_chunk_size(100)), SM_chunk_size(200) - SM_chunk_size(100) - 8);

  // Growing back into the free tail stays in place.
  std::memset(q, 'q', 100);
  EXPECT_EQ(SM_realloc_persistent(q, 200), q);
  EXPECT_EQ(q[99], 'q');

  // Shrinking by one granule with a neighbour in use moves the block.
  char* moved = static_cast<char*>(SM_realloc_persistent(q, 192));
  ASSERT_NE(moved, nullptr);
  // Going from 200 to 192 would release 8 bytes, too few for a chunk of their own, and guard2 is
  // in use, so they cannot join a free neighbour. A caller therefore has to use the returned
  // pointer even after shrinking.
  EXPECT_NE(moved, q);
  EXPECT_EQ(std::string(moved, 100), std::string(100, 'q'));
  EXPECT_EQ(SM_validate_all(), 0);
  SM_free(p);
  SM_free(guard);
  SM_free(guard2);
  SM_free(moved);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(AllocTest, ReallocNullAndZero) {
  void* p = SM_realloc_persistent(nullptr, 16);
  EXPECT_EQ(SM_ask_type(p), SM_TYPE_PERSISTENT);
  EXPECT_EQ(SM_realloc_persistent(p, 0), nullptr);
  EXPECT_EQ(area(SM_PERSISTENT_AREA).n_frees, 1u);
  const int32_t a = fresh_area();
  void* q = SM_realloc_in_area(a, nullptr, 16);
  EXPECT_EQ(SM_ask_area(q), a);
  EXPECT_EQ(SM_realloc_in_area(a, q, 0), nullptr);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(AllocTest, Memalign) {
  const int32_t a = fresh_area();
  for (int32_t alignment : {8, 64, 4096, 65536}) {
    void* filler = SM_alloc_in_area(a, 24);
    auto* p = static_cast<char*>(SM_memalign(a, alignment, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    std::memset(p, 1, 100);
    EXPECT_EQ(SM_ask_area(p), a);
    EXPECT_EQ(SM_validate_all(), 0) << alignment;
    SM_free(filler);
  }
  // The three refusals are an alignment that is not a power of two, a system area and an unknown
  // id, and the errors are compared in that order.
  EXPECT_EQ(SM_memalign(a, 24, 100), nullptr);
  EXPECT_EQ(SM_memalign(SM_PERSISTENT_AREA, 64, 100), nullptr);
  EXPECT_EQ(SM_memalign(77, 64, 100), nullptr);
  EXPECT_EQ(take_errors(), (std::vector<int32_t>{SM_BAD_SIZE, SM_SYSTEM_AREA, SM_INVALID_AREA}));
}

TEST_F(AllocTest, ErrorMatrix) {
  const int32_t a = fresh_area();
  void* t = SM_alloc(10);
  void* p = SM_alloc_persistent(10);
  auto* u = static_cast<char*>(SM_alloc_in_area(a, 10));
  int local = 0;
  // Each case must give exactly one error. In the two reallocs across areas the reported value is
  // the area the function serves, not the block's own: 1 for SM_realloc_persistent on a transient
  // block, 0 for SM_realloc on a persistent one.
  const struct {
    const char* what;
    void (*act)(void* t, void* p, char* u, int32_t a, int* local);
    int32_t number;
    bool check_value;
    int32_t value;
  } cases[] = {
      {"unaligned", [](void*, void*, char* u, int32_t, int*) { SM_validate(u + 1); }, SM_INVALID_ADDRESS,
       false, 0},
      {"outside every block", [](void*, void*, char*, int32_t, int* l) { SM_validate(l + 2); },
       SM_INVALID_ADDRESS, false, 0},
      {"negative size", [](void*, void*, char*, int32_t, int*) { SM_alloc_persistent(-1); }, SM_BAD_SIZE,
       true, -1},
      {"transient area", [](void*, void*, char*, int32_t, int*) { SM_alloc_in_area(0, 16); },
       SM_SYSTEM_AREA, true, 0},
      {"realloc in area 1", [](void*, void* p, char*, int32_t, int*) { SM_realloc_in_area(1, p, 32); },
       SM_SYSTEM_AREA, true, 1},
      {"free area 1", [](void*, void*, char*, int32_t, int*) { SM_free_area(1); }, SM_SYSTEM_AREA, true,
       1},
      {"unknown area", [](void*, void*, char*, int32_t, int*) { SM_alloc_in_area(99, 8); },
       SM_INVALID_AREA, true, 99},
      {"transient into persistent realloc",
       [](void* t, void*, char*, int32_t, int*) { SM_realloc_persistent(t, 32); }, SM_WRONG_AREA, true,
       1},
      {"persistent into transient realloc",
       [](void*, void* p, char*, int32_t, int*) { SM_realloc(p, 32); }, SM_WRONG_AREA, true, 0},
      {"wrong area", [](void* t, void*, char*, int32_t, int*) { SM_free_in_area(1, t); },
       SM_INCONSISTENT_AREA, true, 1},
      {"bad option", [](void*, void*, char*, int32_t, int*) { SM_set_option(3, true); }, SM_BAD_OPTION,
       true, 3},
  };
  for (const auto& c : cases) {
    c.act(t, p, u, a, &local);
    ASSERT_EQ(recorded_errors().size(), 1u) << c.what;
    EXPECT_EQ(last_error().number, c.number) << c.what;
    if (c.check_value) {
      EXPECT_EQ(last_error().value, c.value) << c.what;
    }
    recorded_errors().clear();
  }
  // The blocks are untouched by the refused operations.
  EXPECT_EQ(SM_validate_all(), 0);

  void* neighbour = SM_alloc_persistent(10);  // keeps p's block in the area
  SM_free(p);
  // The second free must still find p inside a block of the area to recognise it as free. Had the
  // block left the pool, the address would lie outside it.
  SM_free(p);
  EXPECT_EQ(last_error().number, SM_ALREADY_FREE);
  EXPECT_EQ(last_error().address, p);

  // This switches off SM_free for the area but not SM_free_in_area. The refused call leaves u
  // allocated, so the later one succeeds and n_frees ends at 1, not 2.
  SM_enable_general_free(a, false);
  SM_free(u);
  EXPECT_EQ(last_error().number, SM_FREE_DISABLED);
  EXPECT_EQ(last_error().value, a);
  recorded_errors().clear();
  SM_free_in_area(a, u);
  EXPECT_TRUE(recorded_errors().empty()) << "the area's own free still works";
  EXPECT_EQ(area(a).n_frees, 1u);
  SM_free(neighbour);
}

TEST_F(AllocTest, OutOfMemoryIsReportedWithTheRequest) {
  // SetUp has already started the manager without this limit, so it is started again with the
  // variable set. Under 2 MB a request for 3 MB cannot fit, while 1000 bytes need a single
  // megabyte block.
  SM__reset_module();
  scoped_env limit(BSM_LIMIT_VARIABLE, "2097152");
  ASSERT_TRUE(SM_init(record_error));
  EXPECT_EQ(SM_alloc_persistent(3 * BSM_MEGABYTE), nullptr);
  EXPECT_EQ(last_error().number, SM_OUT_OF_MEMORY);
  EXPECT_EQ(last_error().value, static_cast<int32_t>(3 * BSM_MEGABYTE));
  recorded_errors().clear();
  // The largest size must end as out of memory too, so adding tags and rounding up may not
  // overflow into a small or negative size.
  EXPECT_EQ(SM_alloc(INT32_MAX), nullptr);
  EXPECT_EQ(last_error().number, SM_OUT_OF_MEMORY);
  EXPECT_NE(SM_alloc_persistent(1000), nullptr) << "smaller requests still succeed";
}

TEST_F(AllocTest, AreasAreMadeFreedAndReused) {
  const int32_t first = SM_create_area("first", 0);
  EXPECT_STREQ(SM_ask_area_name(first), "first");
  EXPECT_STREQ(SM_ask_area_name(SM_TRANSIENT_AREA), "SM system transient area");
  EXPECT_STREQ(SM_ask_area_name(SM_PERSISTENT_AREA), "SM system persistent area");
  // More areas than the static table holds: the table grows and keeps the others.
  std::vector<int32_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(SM_create_area(("more" + std::to_string(i)).c_str(), 0));
  void* p = SM_alloc_in_area(ids.back(), 50);
  EXPECT_EQ(SM_ask_area(p), ids.back());
  EXPECT_STREQ(SM_ask_area_name(first), "first");
  SM_free_area(first);
  EXPECT_EQ(SM_ask_area_name(first), nullptr);
  EXPECT_EQ(last_error().number, SM_INVALID_AREA);
  EXPECT_EQ(SM_create_area("again", 0), first);
  int32_t id = SM_next_area(SM_ITERATION_START);
  int32_t count = 0;
  // SM_ITERATION_START both begins the walk and marks its end. The walk must find the two system
  // areas, the reused id and the five from the loop.
  for (; id != SM_ITERATION_START; id = SM_next_area(id)) ++count;
  EXPECT_EQ(count, 2 + 1 + 5);
  int32_t record_size = 0;
  SM__free_link* heads = nullptr;
  int32_t heads_size = 0;
  EXPECT_EQ(SM__ask_area_internal_data(first, &record_size, &heads, &heads_size), &area(first));
  EXPECT_EQ(record_size, static_cast<int32_t>(sizeof(SM_area)));
  EXPECT_EQ(heads_size, static_cast<int32_t>(SM_N_FREE_LISTS * sizeof(SM__free_link)));
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(AllocTest, SecondInitChangesNothing) {
  void* p = SM_alloc_persistent(10);
  // A second start returns false and ignores its argument: the next line gets record_error back as
  // the previous handler, not null.
  EXPECT_FALSE(SM_init(nullptr));
  EXPECT_EQ(SM_change_error_handler(record_error), record_error);
  EXPECT_EQ(SM_length(p), 10);
}

class OptionsTest : public StorageTest {
 protected:
  // The level is read by the MACH call while the scoped_env object still holds it, and the option
  // string must be set before SM_init. It is removed after the start, so a case with null options
  // does not inherit the previous string.
  void start_with(const char* level, const char* options) {
    SM__reset_module();
    scoped_env checking("KORA_CHECKING_LEVEL", level);
    MACH_set_checking_from_env("KORA_CHECKING_LEVEL");
    if (options != nullptr) setenv(SM_OPTIONS_VARIABLE, options, 1);
    ASSERT_TRUE(SM_init(record_error));
    unsetenv(SM_OPTIONS_VARIABLE);
  }
  void TearDown() override {
    scoped_env checking("KORA_CHECKING_LEVEL", "0");
    MACH_set_checking_from_env("KORA_CHECKING_LEVEL");
    StorageTest::TearDown();
  }
  static std::vector<bool> options() { return {SM_ask_option(0), SM_ask_option(1), SM_ask_option(2)}; }
};

// A sign applies to the one letter after it, a letter without a sign switches on, and case does
// not matter: "-CF" clears C and still sets F. After an unknown letter the rest has no effect, so
// "-xF" changes nothing. Clearing C takes option 1 down with option 0.
TEST_F(OptionsTest, CheckingLevelAndOptionLetters) {
  const struct {
    const char* level;
    const char* options;
    std::vector<bool> expected;
  } cases[] = {
      {"1", nullptr, {true, true, false}}, {"0", nullptr, {false, false, false}},
      {"1", "-c", {false, false, false}},  {"1", "-p", {true, false, false}},
      {"1", "f", {true, true, true}},      {"0", "-P+F", {false, false, true}},
      {"1", "-xF", {true, true, false}},   {"1", "-CF", {false, false, true}},
  };
  for (const auto& c : cases) {
    start_with(c.level, c.options);
    EXPECT_EQ(options(), c.expected) << c.level << " " << (c.options ? c.options : "(none)");
  }
  // The last case left option 2 on. Switching option 0 off clears it as well, so all three are
  // false.
  SM_set_option(0, false);
  EXPECT_EQ(options(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(SM_ask_check_on_free());
  EXPECT_FALSE(SM_ask_option(7));
  EXPECT_EQ(last_error().number, SM_BAD_OPTION);
}

}  // namespace
