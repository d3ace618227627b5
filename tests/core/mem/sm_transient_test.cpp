// Storage manager: transient blocks, the chain order, marks and the attach routines.
#include <cstring>

#include "core/mem/sm_internal.h"
#include "mem_fixture.h"

namespace {

class TransientTest : public StorageTest {
 protected:
  static uint32_t transient_bytes() { return area(SM_TRANSIENT_AREA).bytes_in_use; }
  // Mark records are counted too, so 0 means that no block and no mark is left.
  static uint32_t live_transient() {
    return area(SM_TRANSIENT_AREA).n_allocs - area(SM_TRANSIENT_AREA).n_frees;
  }
  // Whether p is a chunk in use, found by walking: the size word of a freed
  // chunk may lie inside a larger free chunk and still read negative.
  static bool is_live(const void* p) {
    // Compares addresses and never reads through p, so it can be asked about a freed block. An
    // address that has been handed out again would count as live, so tests ask before they
    // allocate more.
    SM__block_walker walker;
    SM__init_walk(&walker, SM_TYPE_ALL, SM_KIND_IN_USE, SM_ANY_AREA);
    while (const void* chunk = SM__next_block(&walker)) {
      if (chunk == p) return true;
    }
    return false;
  }
};

TEST_F(TransientTest, LinksAreCountedOutOfTheSize) {
  EXPECT_EQ(SM_alloc(0), nullptr);
  void* p = SM_alloc(10);
  ASSERT_NE(p, nullptr);
  // A negative size word means the chunk is in use. It includes the chain links, while
  // bytes_in_use and SM_length leave them out and report the 10 bytes asked for.
  EXPECT_EQ(size_word(p), -(10 + SM_TRANSIENT_LINKS_SIZE));
  EXPECT_EQ(trailer(p), SM_area_tag(SM_TRANSIENT_AREA));
  EXPECT_EQ(transient_bytes(), 10u);
  EXPECT_EQ(area(SM_TRANSIENT_AREA).bytes_with_overhead,
            static_cast<uint32_t>(SM_chunk_size(10 + SM_TRANSIENT_LINKS_SIZE)));
  EXPECT_EQ(SM_length(p), 10);
  EXPECT_EQ(SM_ask_type(p), SM_TYPE_TRANSIENT);
  EXPECT_TRUE(SM_is_transient(p));
  // A negative size is refused with an error that carries the size as it was passed.
  EXPECT_EQ(SM_alloc(-3), nullptr);
  EXPECT_EQ(last_error().number, SM_BAD_SIZE);
  EXPECT_EQ(last_error().value, -3);
}

TEST_F(TransientTest, MarksReleaseNewestFirst) {
  const uint32_t max_before = area(SM_TRANSIENT_AREA).max_bytes;
  const int32_t m1 = SM_set_mark();
  EXPECT_EQ(m1, 1);
  EXPECT_EQ(transient_bytes(), 0u) << "marks never count as usage";
  EXPECT_EQ(area(SM_TRANSIENT_AREA).max_bytes, max_before);
  void* a = SM_alloc(10);
  void* b = SM_alloc(20);
  const int32_t m2 = SM_set_mark();
  void* c = SM_alloc(30);
  // The chain is now mark 1, 10 bytes, 20 bytes, mark 2, 30 bytes. Releasing mark 2 takes only the
  // last block and leaves 30 bytes in use; releasing mark 1 takes the rest.
  SM_free_to_mark(m2);
  EXPECT_FALSE(is_live(c));
  EXPECT_TRUE(is_live(a) && is_live(b));
  EXPECT_EQ(transient_bytes(), 30u);
  SM_free_to_mark(m1);
  EXPECT_FALSE(is_live(a) || is_live(b));
  EXPECT_EQ(transient_bytes(), 0u);
  EXPECT_EQ(live_transient(), 0u);
  // Ids 1 and 2 are used up even though both marks are gone, so an old id cannot come to name a
  // newer mark.
  EXPECT_EQ(SM_set_mark(), 3) << "the counter is never reset";
  EXPECT_TRUE(take_errors().empty());
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(TransientTest, ReleasingAnOlderMarkReleasesTheNewerOnes) {
  void* before = SM_alloc(8);
  const int32_t m1 = SM_set_mark();
  SM_alloc(8);
  const int32_t m2 = SM_set_mark();
  SM_alloc(8);
  // Mark 1 is older than mark 2, so this also removes the record of mark 2. Only the block
  // allocated before both is left.
  SM_free_to_mark(m1);
  EXPECT_EQ(live_transient(), 1u);
  EXPECT_TRUE(is_live(before));
  // Both ids are now unknown. Each is refused with an error and leaves the chain as it is, so a
  // mark can be released only once.
  SM_free_to_mark(m2);
  EXPECT_EQ(take_errors(), std::vector<int32_t>{SM_INVALID_MARK});
  SM_free_to_mark(m1);
  EXPECT_EQ(last_error().value, m1);
  EXPECT_EQ(live_transient(), 1u) << "an unknown mark changes nothing";
}

TEST_F(TransientTest, AttachingMovesBlocksBetweenMarks) {
  const int32_t m1 = SM_set_mark();
  void* a = SM_alloc(8);
  const int32_t m2 = SM_set_mark();
  void* kept = SM_alloc(8);
  void* with_a = SM_alloc(8);
  void* with_m1 = SM_alloc(8);
  // All three blocks were allocated after mark 2. Each call moves one to a place older than that
  // mark: just before it, next to a, or next to mark 1. Releasing mark 2 must then spare them, and
  // releasing mark 1 must take them all.
  SM_attach_to_previous_mark(kept, m2);
  SM_attach_to_same_mark(with_a, a);
  SM_attach_to_mark(with_m1, m1);
  SM_free_to_mark(m2);
  EXPECT_TRUE(is_live(kept));
  EXPECT_TRUE(is_live(with_a));
  EXPECT_TRUE(is_live(with_m1));
  SM_free_to_mark(m1);
  EXPECT_FALSE(is_live(kept) || is_live(with_a) || is_live(with_m1) || is_live(a));
  EXPECT_TRUE(take_errors().empty());
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(TransientTest, AttachRefusals) {
  void* t = SM_alloc(8);
  void* spare = SM_alloc(8);  // keeps t's block when t is freed
  void* p = SM_alloc_persistent(8);
  SM_attach_to_same_mark(nullptr, t);
  // No mark 5 exists, yet no error is expected: a null block ends the call before the mark is
  // looked up.
  SM_attach_to_previous_mark(nullptr, 5);
  EXPECT_TRUE(take_errors().empty());
  SM_attach_to_same_mark(t, p);
  EXPECT_EQ(last_error().number, SM_PERSISTENT_BLOCK);
  EXPECT_EQ(last_error().address, p) << "the report names q";
  // Here the block to be moved is the persistent one, and the report names that block instead.
  SM_attach_to_same_mark(p, t);
  EXPECT_EQ(last_error().address, p);
  SM_attach_to_mark(t, 42);
  EXPECT_EQ(last_error().number, SM_INVALID_MARK);
  // A null q is not ignored as a null p is; it is reported like a persistent block.
  SM_attach_to_same_mark(t, nullptr);
  EXPECT_EQ(last_error().number, SM_PERSISTENT_BLOCK);
  recorded_errors().clear();
  SM_attach_to_same_mark(t, t);  // a no-op, not a broken chain
  EXPECT_TRUE(recorded_errors().empty());
  SM_free(t);
  // A freed block must be recognised and refused, because linking it would put free storage into
  // the chain.
  SM_attach_to_same_mark(t, spare);
  EXPECT_EQ(last_error().number, SM_FREE_BLOCK);
  // Releasing everything walks the chain, which shows that none of the refused calls damaged it.
  SM_free_all_transient();
  EXPECT_EQ(live_transient(), 0u);
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(TransientTest, ReallocKeepsThePlaceInTheOrder) {
  const int32_t m1 = SM_set_mark();
  auto* p = static_cast<char*>(SM_alloc(16));
  std::memcpy(p, "0123456789abcdef", 16);
  const int32_t m2 = SM_set_mark();
  SM_alloc(8);  // a neighbour in use: growing must move
  // The block cannot grow where it is, so it moves and its neighbours in the chain must be linked
  // to the new address. It keeps its place between the two marks rather than becoming the newest
  // block.
  auto* grown = static_cast<char*>(SM_realloc(p, 4000));
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown, p);
  EXPECT_EQ(std::memcmp(grown, "0123456789abcdef", 16), 0);
  EXPECT_EQ(SM_length(grown), 4000);
  SM_free_to_mark(m2);
  EXPECT_TRUE(is_live(grown)) << "the moved block stays older than mark 2";
  // Shrinking from 4000 to 10 stays at the same address, so no links change.
  auto* shrunk = static_cast<char*>(SM_realloc(grown, 10));
  EXPECT_EQ(shrunk, grown);
  EXPECT_EQ(SM_length(shrunk), 10);
  SM_free_to_mark(m1);
  EXPECT_FALSE(is_live(shrunk));
  // The null and zero cases: null with 0 does nothing, null with a size allocates a transient
  // block, and a block with size 0 is freed and gives null.
  EXPECT_EQ(SM_realloc(nullptr, 0), nullptr);
  void* q = SM_realloc(nullptr, 5);
  EXPECT_EQ(SM_ask_type(q), SM_TYPE_TRANSIENT);
  EXPECT_EQ(SM_realloc(q, 0), nullptr);
  EXPECT_EQ(live_transient(), 0u);
  EXPECT_TRUE(take_errors().empty());
  EXPECT_EQ(SM_validate_all(), 0);
}

TEST_F(TransientTest, FreeToMarkStopsWhenTheMarksBlockWasFreedAlone) {
  // The freed mark merges with free neighbours on both sides: its record and
  // trailer survive inside the merged chunk, and the chain runs out.
  void* before = SM_alloc(8);
  const int32_t m1 = SM_set_mark();
  // Must be read before the next allocation, which becomes the newest block itself. SM_set_mark
  // returns only an id, so this is the one way to reach the record.
  void* mark_block = SM__state.newest;  // the mark record is the newest block
  void* after = SM_alloc(8);
  SM_alloc(8);
  SM_free(before);
  SM_free(after);
  SM_free(mark_block);  // wrong, but must not crash the release
  // The walk goes from the newest block towards older ones and never meets the mark. It must end
  // with an error once the chain runs out, having released what was still linked, so the live
  // count is 0.
  SM_free_to_mark(m1);
  EXPECT_EQ(last_error().number, SM_CORRUPTED);
  EXPECT_EQ(last_error().value, 3901);
  EXPECT_EQ(live_transient(), 0u);
  // Cleared so that the error checked below can only come from the second case.
  recorded_errors().clear();

  // The freed mark stands alone: its record now holds free-list links.
  const int32_t m2 = SM_set_mark();
  mark_block = SM__state.newest;
  SM_alloc(8);
  SM_free(mark_block);
  SM_free_to_mark(m2);
  EXPECT_EQ(last_error().number, SM_CORRUPTED);
}

TEST_F(TransientTest, FreeAllTransientForgetsEveryMark) {
  const int32_t m = SM_set_mark();
  // Sizes 7, 14 and so on up to 350, with marks before and after them, so the release has to deal
  // with both kinds of record.
  for (int i = 1; i <= 50; ++i) SM_alloc(i * 7);
  SM_set_mark();
  SM_alloc(100);
  void* persistent = SM_alloc_persistent(8);
  SM_free_all_transient();
  EXPECT_EQ(transient_bytes(), 0u);
  EXPECT_EQ(live_transient(), 0u);
  EXPECT_TRUE(is_live(persistent));
  // The mark went with the chain, so its id is now unknown; the persistent block is untouched.
  SM_free_to_mark(m);
  EXPECT_EQ(last_error().number, SM_INVALID_MARK);
  EXPECT_EQ(SM_validate_all(), 0);
}

}  // namespace
