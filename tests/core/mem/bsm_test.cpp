// Block storage manager: the pseudo memory limit, the one-block cache, pools,
// address lookup and the release paths, with the operating-system calls counted.
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "core/mach/mach.h"
#include "mem_fixture.h"

namespace {

// State shared by the two functions below and the tests. A test switches a refusal on in
// mid-course to make exactly the following system calls fail; SetUp puts everything back to zero.
struct os_calls {
  int maps = 0;
  int unmaps = 0;
  bool refuse_map = false;
  bool refuse_unmap = false;
};
os_calls calls;

// A refused call is counted as well, so the counter shows attempts. mmap reports failure as
// MAP_FAILED, which is not null and has to be translated. It also fails for a length of 0, which
// the test for zero bytes relies on.
void* counting_map(size_t size, bool) {
  ++calls.maps;
  if (calls.refuse_map) return nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// A refusal skips munmap altogether, so the memory stays mapped and usable, and a later attempt
// can succeed.
bool counting_unmap(void* address, size_t size) {
  ++calls.unmaps;
  return !calls.refuse_unmap && munmap(address, size) == 0;
}

constexpr BSM_os_layer counting_layer = {counting_map, counting_unmap};

// Needs at least one recorded error, since back() on an empty vector is undefined.
int32_t last_error_number() { return recorded_errors().back().number; }

class BsmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the counters are cleared, so nothing it releases is counted against
    // the test.
    BSM__reset_module();
    calls = os_calls{};
    BSM__set_os_layer(&counting_layer);
  }
  void TearDown() override {
    // Lifted before the reset, because a failed ASSERT may have left the test with refusals still
    // on. The system's own layer returns only after the reset, so blocks that came from the
    // counting layer can go back through it.
    calls.refuse_unmap = false;
    BSM__reset_module();
    BSM__set_os_layer(nullptr);
  }
  static BSM_statistics statistics() {
    BSM_statistics s{};
    BSM_ask_statistics(&s);
    return s;
  }
};

constexpr uint32_t MB = BSM_MEGABYTE;

TEST_F(BsmTest, PseudoLimitCountsTheTableOverhead) {
  // The first megabyte fits, but together with the table's overhead it leaves less than a second
  // one.
  scoped_env limit(BSM_LIMIT_VARIABLE, "0x200000");  // 2 MB, hexadecimal like strtoul base 0
  BSM_init_module();
  int32_t status = -1;
  EXPECT_NE(BSM_alloc(MB, &status), nullptr);
  EXPECT_EQ(status, BSM_OK);
  // Taken after the first allocation, so the mappings made for the tables do not matter.
  const int maps = calls.maps;
  EXPECT_EQ(BSM_alloc(MB, &status), nullptr);
  EXPECT_EQ(status, BSM_OUT_OF_MEMORY);
  EXPECT_EQ(calls.maps, maps) << "a capped request must not reach the system";
  // Only whole descriptors count; a rest of the allocation unit too small for another one is left
  // out.
  EXPECT_EQ(statistics().overhead,
            (MACH_ALLOCATION_SIZE / BSM_BLOCK_DESCRIPTOR_SIZE) * BSM_BLOCK_DESCRIPTOR_SIZE);
}

TEST_F(BsmTest, SizesBeyondThirtyTwoBitsFailInsteadOfWrapping) {
  BSM_init_module();
  int32_t status = BSM_OK;
  // Starts at 1 so that the 0 expected after the failure must have been written by the call.
  uint32_t granted = 1;
  // Rounded up to whole megabytes, 0xFFF00001 becomes 2^32, which is 0 in 32 bits. A wrapped size
  // would look like a tiny request and succeed.
  EXPECT_EQ(BSM_alloc_block(0xFFF00001u, &granted, &status), nullptr);
  EXPECT_EQ(status, BSM_OUT_OF_MEMORY);
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(BSM_alloc(0xFFFFFFFFu, &status), nullptr);
  EXPECT_EQ(status, BSM_OUT_OF_MEMORY);
  EXPECT_EQ(statistics().bytes_in_use, 0u);
}

TEST_F(BsmTest, ZeroBytesGoToTheSystemAndFail) {
  BSM_init_module();
  int32_t status = BSM_OK;
  EXPECT_EQ(BSM_os_alloc(0, &status), nullptr);
  EXPECT_EQ(status, BSM_OUT_OF_MEMORY);
}

TEST_F(BsmTest, WholeMegabyteRounding) {
  BSM_init_module();
  // A request for 0 bytes is treated like one for 1 byte and gets a whole megabyte; an exact
  // megabyte is not rounded further.
  const struct {
    uint32_t asked;
    uint32_t granted;
  } cases[] = {{0, MB}, {1, MB}, {MB, MB}, {MB + 1, 2 * MB}};
  for (const auto& c : cases) {
    uint32_t granted = 0;
    int32_t status = -1;
    void* block = BSM_alloc_block(c.asked, &granted, &status);
    ASSERT_NE(block, nullptr) << c.asked;
    EXPECT_EQ(granted, c.granted) << c.asked;
    // The table records the size granted, not the size asked for.
    EXPECT_EQ(BSM__pool_locate_block_p(block)->size, c.granted);
    EXPECT_EQ(BSM_free(block), BSM_OK);
  }
}

// Huge blocks come from the system's own layer: whole huge pages on their boundary,
// zero-filled, and not kept by the cache when released.
TEST_F(BsmTest, HugeBlocksAreWholeHugePagesOnTheirBoundary) {
  // The counting layer maps without regard to huge page boundaries, so this test needs the real
  // one, and the counters say nothing here.
  BSM__set_os_layer(nullptr);
  BSM_init_module();
  const struct {
    uint32_t asked;
    uint32_t granted;
  } cases[] = {{0, BSM_HUGE_PAGE}, {1, BSM_HUGE_PAGE}, {BSM_HUGE_PAGE + 1, 2 * BSM_HUGE_PAGE}};
  for (const auto& c : cases) {
    uint32_t granted = 0;
    int32_t status = -1;
    auto* block = static_cast<unsigned char*>(
        BSM_pool_alloc_huge_block(BSM_DEFAULT_POOL, c.asked, &granted, &status));
    ASSERT_NE(block, nullptr) << c.asked;
    EXPECT_EQ(granted, c.granted) << c.asked;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % BSM_HUGE_PAGE, 0u) << c.asked;
    // The answer concerns the latest allocation, so it is asked for before another one is made.
    EXPECT_TRUE(BSM_ask_last_block_zeroed());
    EXPECT_EQ(block[0] | block[granted - 1], 0) << c.asked;
    // Dirties the block before its release. The second case has the same size as the first, so a
    // block kept and handed out again would fail the zero check.
    block[0] = block[granted - 1] = 1;
    EXPECT_EQ(BSM_free(block), BSM_OK);
  }
  EXPECT_EQ(statistics().bytes_in_use, 0u);
  uint32_t granted = 0;
  int32_t status = -1;
  EXPECT_EQ(BSM_pool_alloc_huge_block(BSM_DEFAULT_POOL, 0xFFF00001u, &granted, &status), nullptr);
  EXPECT_EQ(status, BSM_OUT_OF_MEMORY);
  EXPECT_EQ(granted, 0u);
}

TEST_F(BsmTest, OneBlockCacheServesTheSameSizeAgain) {
  BSM_init_module();
  int32_t status = -1;
  void* a = BSM_alloc(MB, &status);
  ASSERT_NE(a, nullptr);
  const int maps = calls.maps;
  ASSERT_EQ(BSM_free(a), BSM_OK);
  EXPECT_EQ(calls.unmaps, 0) << "a released block of 1 MB is kept";
  // The same address comes back, which together with the unchanged map counter shows that the
  // cache was used.
  EXPECT_EQ(BSM_alloc(MB, &status), a);
  EXPECT_EQ(calls.maps, maps) << "the cached block is handed out without a system call";
  ASSERT_EQ(BSM_free(a), BSM_OK);

  // The cache serves only its own size. For half a megabyte the kept block is unmapped, the first
  // unmap, and a new one is mapped.
  void* other = BSM_alloc(MB / 2, &status);  // another size: the cached block goes first
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(calls.unmaps, 1);
  EXPECT_EQ(calls.maps, maps + 1);

  void* big = BSM_alloc(2 * MB, &status);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(BSM_free(other), BSM_OK);  // cached
  ASSERT_EQ(BSM_free(big), BSM_OK);    // over 1 MB: released now, and the cache emptied
  // One unmap came from the half-megabyte request; freeing the large block adds two, its own and
  // that of the block cached just before.
  EXPECT_EQ(calls.unmaps, 3);
  EXPECT_EQ(statistics().bytes_in_use, 0u);
}

// Blocks asked for cleared are zero-filled, the cached block too, which holds what its last
// owner wrote; a new mapping is not cleared again.
TEST_F(BsmTest, ClearedBlocksAreZeroAlsoWhenTheCachedBlockIsTaken) {
  BSM_init_module();
  int32_t status = -1;
  auto* a = static_cast<unsigned char*>(BSM_alloc(MB, &status));
  ASSERT_NE(a, nullptr);
  // Without this pattern a block handed out uncleared might be zero by chance.
  std::memset(a, 0xA5, MB);
  ASSERT_EQ(BSM_free(a), BSM_OK);
  const int maps = calls.maps;
  auto* again = static_cast<unsigned char*>(BSM_alloc_cleared(MB, &status));
  // The zero check below proves something only if this really is the dirtied block, so a different
  // address ends the test.
  ASSERT_EQ(again, a);
  EXPECT_EQ(calls.maps, maps);
  auto* os_block = static_cast<unsigned char*>(BSM_os_alloc_cleared(MB / 2, &status));
  ASSERT_NE(os_block, nullptr);
  for (uint32_t i = 0; i < MB; ++i) ASSERT_EQ(again[i], 0) << "byte " << i;
  for (uint32_t i = 0; i < MB / 2; ++i) ASSERT_EQ(os_block[i], 0) << "byte " << i;
  // The size has to be given here, unlike with BSM_free, which finds the block by its address
  // alone.
  EXPECT_EQ(BSM_os_free(os_block, MB / 2), BSM_OK);
}

// The pool table moves into a block that held other data: its new records are free.
TEST_F(BsmTest, PoolTableGrownIntoTheCachedBlockHasOnlyFreeRecords) {
  BSM_init_module();
  // The size of a pool table filling one allocation unit, in whole records. The cache serves only
  // an equal size, so the dirtied block must match it exactly to be picked when the table grows.
  const uint32_t table_bytes = (MACH_ALLOCATION_SIZE / BSM_POOL_RECORD_SIZE) * BSM_POOL_RECORD_SIZE;
  int32_t status = -1;
  void* dirty = BSM_alloc(table_bytes, &status);
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xFF, table_bytes);
  ASSERT_EQ(BSM_free(dirty), BSM_OK);
  const int32_t pool = BSM_create_pool("third");
  // The default and undo pools have ids 0 and 1, so the first pool created gets 2.
  ASSERT_EQ(pool, 2);
  // Records still filled with 0xFF and taken as in use would turn up in this iteration, and the
  // next pool would not get id 3.
  EXPECT_EQ(BSM_next_pool(pool), BSM_ITERATION_START);
  EXPECT_EQ(BSM_create_pool("fourth"), 3);
}

TEST_F(BsmTest, FreeReportsTheBlocksOwnReleaseAndKeepsTheTableTrue) {
  BSM_init_module();
  int32_t status = -1;
  void* a = BSM_alloc(MB, &status);
  void* b = BSM_alloc(MB, &status);
  void* big = BSM_alloc(2 * MB, &status);
  ASSERT_EQ(BSM_free(a), BSM_OK);  // cached
  calls.refuse_unmap = true;
  // Releasing the cached block fails, but b itself is cached without fault.
  EXPECT_EQ(BSM_free(b), BSM_OK);
  EXPECT_EQ(BSM__pool_locate_block_p(b), nullptr);
  // A refused release leaves the block counted and in the table.
  const BSM_statistics before = statistics();
  EXPECT_EQ(BSM_free(big), BSM_RELEASE_REFUSED);
  EXPECT_NE(BSM__pool_locate_block_p(big), nullptr);
  EXPECT_EQ(statistics().bytes_in_use, before.bytes_in_use);
  EXPECT_EQ(statistics().n_frees, before.n_frees);
  calls.refuse_unmap = false;
  // The refused release changed nothing, so the same call can simply be repeated once the system
  // accepts it.
  EXPECT_EQ(BSM_free(big), BSM_OK);
}

TEST_F(BsmTest, BlockTableGrowsEvenWhenTheOldTableCannotBeReleased) {
  BSM_init_module();
  // The number of descriptors that one allocation unit holds; one block more than this cannot be
  // described by a table of that size.
  const int32_t per_table = MACH_ALLOCATION_SIZE / BSM_BLOCK_DESCRIPTOR_SIZE;
  std::vector<void*> blocks;
  int32_t status = -1;
  for (int32_t i = 0; i < per_table; ++i) blocks.push_back(BSM_alloc(4096, &status));
  void* filler = BSM_alloc(8192, &status);  // sits in the cache when freed
  ASSERT_EQ(BSM_free(filler), BSM_OK);
  calls.refuse_unmap = true;
  void* more = BSM_alloc(4096, &status);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(status, BSM_OK);
  blocks.push_back(more);
  calls.refuse_unmap = false;
  // After growing, the table must still find each block, old and new, with a valid index and no
  // user pointer set.
  for (void* block : blocks) {
    int32_t index = -1;
    EXPECT_EQ(BSM_pool_locate(block, &index), BSM_DEFAULT_POOL);
    EXPECT_EQ(BSM_ask_block_user_ptr(nullptr, index), nullptr);
  }
  // The final table covers two allocation units, since one is too small for per_table + 1 blocks.
  EXPECT_EQ(statistics().overhead, 2u * per_table * BSM_BLOCK_DESCRIPTOR_SIZE);
}

TEST_F(BsmTest, LocateAtFirstByteLastByteAndEnd) {
  BSM_init_module();
  int32_t status = -1;
  std::vector<char*> blocks;
  // Five equal blocks may be mapped next to each other, which puts the end of one on the start of
  // another.
  for (int i = 0; i < 5; ++i) blocks.push_back(static_cast<char*>(BSM_alloc(8192, &status)));
  for (char* block : blocks) {
    int32_t index = -1;
    EXPECT_EQ(BSM_pool_locate(block, &index), BSM_DEFAULT_POOL);
    EXPECT_EQ(BSM_pool_locate(block + 8191, &index), BSM_DEFAULT_POOL);
    ASSERT_GE(index, 0);
    EXPECT_EQ(BSM__pool_locate_block_p(block + 8191)->start, block);
    // The end address belongs to the next block or to none.
    const BSM_block* next = BSM__pool_locate_block_p(block + 8192);
    if (next != nullptr) {
      EXPECT_EQ(next->start, block + 8192);
    }
    // An address inside a block can be located but not freed; BSM_free wants the exact start, and
    // the block stays in the table.
    EXPECT_EQ(BSM_free(block + 8), BSM_NO_SUCH_BLOCK);
  }
  // Starts at 0, a valid index, so the -1 below shows that a failed lookup writes it.
  int32_t index = 0;
  EXPECT_EQ(BSM_pool_locate(nullptr, &index), -1);
  EXPECT_EQ(index, -1);
  // The variable lives on the stack and so in no block.
  EXPECT_FALSE(BSM_valid_address(&index));
}

TEST_F(BsmTest, PoolsAndTheirTable) {
  BSM_init_module();
  // The two built-in pools can never be freed, and 77 stands for an id that was not handed out.
  EXPECT_EQ(BSM_free_pool(BSM_DEFAULT_POOL, true), BSM_INVALID_POOL);
  EXPECT_EQ(BSM_free_pool(BSM_UNDO_POOL, false), BSM_INVALID_POOL);
  EXPECT_EQ(BSM_free_pool(77, false), BSM_INVALID_POOL);
  int32_t status = -1;
  // Allocated before the pool table moves and kept to the end, to show that neither the move nor
  // the release of another pool touches it.
  void* in_default = BSM_alloc(4096, &status);

  const std::string long_name(40, 'x');
  const int32_t pool = BSM_create_pool(long_name.c_str());  // the third pool: table moves
  EXPECT_EQ(pool, 2);
  // Names are cut to 31 characters.
  EXPECT_EQ(std::string(BSM_ask_pool_name(pool)), std::string(31, 'x'));
  EXPECT_STREQ(BSM_ask_pool_name(BSM_DEFAULT_POOL), "BSM default pool");
  EXPECT_STREQ(BSM_ask_pool_name(BSM_UNDO_POOL), "BSM undo pool");
  BSM_pool_statistics s{};
  ASSERT_EQ(BSM_ask_pool_statistics(BSM_DEFAULT_POOL, &s), BSM_OK);
  EXPECT_EQ(s.n_blocks, 1u);
  ASSERT_EQ(BSM_ask_pool_statistics(pool, &s), BSM_OK);
  // An empty pool costs just its own record. Each block adds one descriptor, so two blocks bring
  // the overhead below to one record and two descriptors.
  EXPECT_EQ(s.overhead, BSM_POOL_RECORD_SIZE);

  void* a = BSM_pool_alloc(pool, 4096, &status);
  void* b = BSM_pool_alloc(pool, 8192, &status);
  ASSERT_EQ(BSM_ask_pool_statistics(pool, &s), BSM_OK);
  EXPECT_EQ(s.n_bytes, 4096u + 8192u);
  EXPECT_EQ(s.overhead, BSM_POOL_RECORD_SIZE + 2 * BSM_BLOCK_DESCRIPTOR_SIZE);
  BSM_pool_iterator it;
  BSM_pool_init_iterator(pool, &it);
  int found = 0;
  while (BSM_pool_next_iterator(&it)) {
    // The order in which the iterator gives the blocks is left open.
    EXPECT_TRUE(it.address == a || it.address == b);
    ++found;
  }
  EXPECT_EQ(found, 2);

  // After the reset in SetUp no undo functions are registered, so the pool cannot be made backable
  // yet.
  EXPECT_EQ(BSM_set_pool_backable(pool), BSM_NO_BACKUP_FUNCTION);
  EXPECT_EQ(BSM_free_pool(pool, true), BSM_OK);
  // Freeing a pool frees its blocks too, and its id is refused from then on until a new pool takes
  // the record.
  EXPECT_EQ(BSM__pool_locate_block_p(a), nullptr);
  EXPECT_EQ(BSM_ask_pool_name(pool), nullptr);
  EXPECT_EQ(BSM_pool_alloc(pool, 4096, &status), nullptr);
  EXPECT_EQ(status, BSM_INVALID_POOL);
  EXPECT_EQ(BSM_create_pool(nullptr), pool) << "a released record is taken again";
  EXPECT_STREQ(BSM_ask_pool_name(pool), "");
  EXPECT_NE(BSM__pool_locate_block_p(in_default), nullptr);
  EXPECT_EQ(BSM_next_pool(BSM_ITERATION_START), BSM_DEFAULT_POOL);
  // The reused record is the last one, so the iteration ends and gives its start value again.
  EXPECT_EQ(BSM_next_pool(pool), BSM_ITERATION_START);
}

TEST_F(BsmTest, BackableAndMonitoredPools) {
  BSM_init_module();
  const int32_t persistent = BSM_create_pool("SM system persistent area");
  // This pool is refused for itself: the answer is BSM_INVALID_POOL and not the missing backup
  // function, although none is registered at this point.
  EXPECT_EQ(BSM_set_pool_backable(persistent), BSM_INVALID_POOL);
  const int32_t pool = BSM_create_pool("undoable");
  // The counters are static because lambdas passed as plain function pointers cannot capture local
  // variables.
  static int backups = 0;
  static int releases = 0;
  static int monitored = 0;
  // Static variables keep their values if the test is repeated in the same process.
  backups = releases = monitored = 0;
  BSM__register_undo_functions(
      [](BSM_block* copy, int32_t) {
        // Local to the backup function, so the status the caller is looking at is not overwritten.
        // The copy goes to the undo pool, and a failed allocation is reported by returning false.
        int32_t status = -1;
        ++backups;
        copy->backing = static_cast<char*>(BSM_pool_alloc(BSM_UNDO_POOL, copy->size, &status));
        return copy->backing != nullptr;
      },
      [](const BSM_block*) { ++releases; });
  BSM_register_monitor([](int32_t) { ++monitored; });
  int32_t status = -1;
  // Allocated while the pool is not backable yet. Making it backable has to back up the blocks
  // already there, while the block allocated later gets its backing at once.
  void* before = BSM_pool_alloc(pool, 4096, &status);
  EXPECT_FALSE(BSM_is_pool_backable(pool));
  EXPECT_EQ(BSM_set_pool_backable(pool), BSM_OK);
  EXPECT_TRUE(BSM_is_pool_backable(pool));
  EXPECT_NE(BSM__pool_locate_block_p(before)->backing, nullptr);
  void* after = BSM_pool_alloc(pool, 4096, &status);
  EXPECT_NE(BSM__pool_locate_block_p(after)->backing, nullptr);
  // One backup for each block. The allocations for the backings themselves, made in the undo pool,
  // do not trigger further ones.
  EXPECT_EQ(backups, 2);
  EXPECT_EQ(BSM_free(after), BSM_OK);
  EXPECT_EQ(releases, 1);
  BSM_pool_statistics undo{};
  BSM_ask_pool_statistics(BSM_UNDO_POOL, &undo);
  EXPECT_EQ(undo.n_blocks, 1u) << "the backing of a freed block is freed with it";
  EXPECT_GT(monitored, 0);
  EXPECT_EQ(BSM_register_monitor(nullptr) != nullptr, true);
}

TEST_F(BsmTest, ExitReleasesEverythingAndStartsOver) {
  BSM_init_module();
  const int32_t pool = BSM_create_pool("short-lived");
  int32_t status = -1;
  // Blocks of 2 MB are too large for the cache, so each needs a system call of its own when the
  // module ends. Tables and the small block may add more, which is why the check below asks for at
  // least 3.
  for (int i = 0; i < 3; ++i) BSM_pool_alloc(pool, 2 * MB, &status);
  BSM_alloc(4096, &status);
  const int unmaps = calls.unmaps;
  EXPECT_EQ(BSM_exit_module(), BSM_OK);
  EXPECT_GE(calls.unmaps, unmaps + 3);
  const BSM_statistics s = statistics();
  EXPECT_EQ(s.bytes_in_use, 0u);
  EXPECT_EQ(s.overhead, 0u);
  EXPECT_EQ(BSM_ask_pool_name(pool), nullptr);
  // Only the built-in pools are left, so the iteration ends behind the undo pool.
  EXPECT_EQ(BSM_next_pool(BSM_UNDO_POOL), BSM_ITERATION_START);
  EXPECT_NE(BSM_alloc(4096, &status), nullptr) << "usable again";
}

TEST_F(BsmTest, ReportListsEveryPoolInUse) {
  BSM_init_module();
  BSM_create_pool("reported");
  const std::string report =
      captured_report([](FILE* stream) { BSM_custom_print_statistics(stream, std::fprintf); });
  // Searching backwards from position 0 can match only at the very start, so the result 0 means
  // that the report begins with this text. The overhead figure is left out of the comparison.
  EXPECT_EQ(report.rfind("Basic Storage Manager statistics\n================================\n"
                         "bytes in use: 0 (max 0), n_allocs: 0, n_frees: 0, overhead: ",
                         0),
            0u);
  // The overhead of 64 is the pool record alone, since the pool has no blocks.
  EXPECT_NE(report.find("Pool reported, id 2\n============================\nn_allocs: 0, "
                        "n_frees: 0, n_bytes: 0 (max 0), n_blocks: 0 (max 0), overhead: 64\n\n"),
            std::string::npos);
  EXPECT_NE(report.find("Pool BSM undo pool, id 1\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(BsmTest, StorageManagerKeepsABlockTheSystemWouldNotTakeBack) {
  SM__reset_module();
  // Set again so that the counting layer is in place whatever the reset before it did.
  BSM__set_os_layer(&counting_layer);
  recorded_errors().clear();
  ASSERT_TRUE(SM_init(record_error));
  // The block is over 1 MB, so the cache does not take it and SM_free leads straight to the
  // refused unmap.
  void* big = SM_alloc_persistent(static_cast<int32_t>(BSM_MEGABYTE));  // a 2 MB block
  calls.refuse_unmap = true;
  SM_free(big);
  calls.refuse_unmap = false;
  BSM_pool_statistics pool{};
  BSM_ask_pool_statistics(SM_ask_bsm_pool(SM_PERSISTENT_AREA), &pool);
  // The pool still has the block, and the storage manager must go on treating it as free space;
  // otherwise the next allocation could not return the same address.
  EXPECT_EQ(pool.n_blocks, 1u);
  EXPECT_EQ(SM_validate_all(), 0);
  EXPECT_EQ(SM_alloc_persistent(static_cast<int32_t>(BSM_MEGABYTE)), big) << "reused, not lost";
  EXPECT_TRUE(recorded_errors().empty());
  SM__reset_module();
}

TEST_F(BsmTest, StorageManagerStartFailsWithoutPools) {
  SM__reset_module();
  BSM__set_os_layer(&counting_layer);
  recorded_errors().clear();
  // With no memory from the system the pools cannot be set up, so SM_init has to fail.
  calls.refuse_map = true;
  EXPECT_FALSE(SM_init(record_error));
  calls.refuse_map = false;
  ASSERT_EQ(recorded_errors().size(), 1u);
  EXPECT_EQ(recorded_errors()[0].number, SM_INIT_FAILED);
  // Calls after a failed start do not crash: an allocation gives null and reports the error again,
  // and the validation returns the error number itself.
  EXPECT_EQ(SM_alloc_persistent(8), nullptr);
  EXPECT_EQ(last_error_number(), SM_INIT_FAILED);
  EXPECT_EQ(SM_validate_all(), SM_INIT_FAILED);
  SM__reset_module();

  // With no handler the failure is written on the error stream.
  BSM__set_os_layer(&counting_layer);
  calls.refuse_map = true;
  // Capturing must begin before SM_init, which writes the message during the call.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SM_init(nullptr));
  // Lifted at once, so that the reset and the tests that follow can map memory again.
  calls.refuse_map = false;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Storage Manager initialisation failed\n");
  SM__reset_module();
}

}  // namespace
