// Storage manager: a seeded random sequence of allocations, frees, resizes,
// aligned allocations, marks and releases across several areas, checked after
// every step against a model of what is live.
#include <algorithm>
#include <cstring>
#include <random>

#include "mem_fixture.h"

namespace {

// Models one block by a single fill byte repeated over its whole length, so its contents can be
// checked later without keeping a copy. A mark record has a null p and size 0: it adds nothing to
// the byte totals but still counts as one live allocation.
struct live_block {
  char* p;
  int32_t area;
  int32_t size;
  unsigned char fill;
  int32_t mark;  // a mark's id for a mark record, else 0
};

class RandomTest : public StorageTest {
 protected:
  // The seed is fixed, so with the same standard library a failure comes back at the same step.
  // Adding, removing or reordering a draw changes everything that follows it.
  std::mt19937 random{20261227};
  std::vector<live_block> persistent;  // blocks of area 1 and the user areas
  // The order matters here: freeing to a mark drops that entry and all behind it. A resize must
  // therefore update its entry in place rather than append a new one.
  std::vector<live_block> transient;   // the transient chain, oldest first, marks included
  std::vector<int32_t> areas;

  // Gives 0 to n - 1, so n must be at least 1. Callers check for an empty list before they draw.
  int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); }

  // Picks one of four ranges with equal chance, which favours small blocks: every range includes
  // sizes 1 to 32, but only the last goes beyond 5000. The result is never 0, so a null return is
  // always a failure.
  int32_t random_size() {
    switch (pick(4)) {
      case 0: return 1 + pick(32);
      case 1: return 1 + pick(300);
      case 2: return 1 + pick(5000);
      default: return 1 + pick(70000);
    }
  }

  live_block filled(char* p, int32_t area, int32_t size) {
    const auto fill = static_cast<unsigned char>(pick(256));
    std::memset(p, fill, static_cast<size_t>(size));
    return {p, area, size, fill, 0};
  }

  // Takes the length separately from b.size because after a resize only the shorter of the two
  // lengths still has to match.
  static bool intact(const live_block& b, int32_t size) {
    for (int32_t i = 0; i < size; ++i) {
      if (static_cast<unsigned char>(b.p[i]) != b.fill) return false;
    }
    return true;
  }

  void allocate() {
    const int32_t size = random_size();
    const int32_t where = pick(static_cast<int32_t>(areas.size()) + 1);
    if (where == 0) {
      char* p = static_cast<char*>(SM_alloc(size));
      ASSERT_NE(p, nullptr);
      transient.push_back(filled(p, SM_TRANSIENT_AREA, size));
      return;
    }
    const int32_t area = where == 1 ? SM_PERSISTENT_AREA : areas[where - 2];
    char* p = nullptr;
    if (area != SM_PERSISTENT_AREA && pick(4) == 0) {
      // The shift runs from 3 to 12, so alignments are the powers of two from 8 to 4096.
      const int32_t alignment = 1 << (3 + pick(10));
      p = static_cast<char*>(SM_memalign(area, alignment, size));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    } else {
      p = static_cast<char*>(SM_alloc_in_area(area, size));
      ASSERT_NE(p, nullptr);
    }
    persistent.push_back(filled(p, area, size));
  }

  // A live block of either kind, never a mark record; null when there is none.
  live_block* any_block(std::vector<live_block>** from) {
    // One index runs over both lists, persistent first. With 3 persistent and 2 transient entries,
    // a draw of 4 becomes entry 1 of the transient list. The returned pointer is good only until
    // that list next changes.
    const size_t total = persistent.size() + transient.size();
    if (total == 0) return nullptr;
    size_t i = static_cast<size_t>(pick(static_cast<int32_t>(total)));
    std::vector<live_block>& list = i < persistent.size() ? persistent : transient;
    if (&list == &transient) i -= persistent.size();
    // A draw that lands on a mark gives up rather than drawing again, so the caller's step then
    // does nothing.
    if (list[i].mark != 0) return nullptr;
    *from = &list;
    return &list[i];
  }

  void release() {
    std::vector<live_block>* from = nullptr;
    live_block* b = any_block(&from);
    if (b == nullptr) return;
    // The contents must be checked before the free, since the storage no longer belongs to the
    // test afterwards.
    ASSERT_TRUE(intact(*b, b->size));
    SM_free(b->p);
    from->erase(from->begin() + (b - from->data()));
  }

  void resize() {
    std::vector<live_block>* from = nullptr;
    live_block* b = any_block(&from);
    if (b == nullptr) return;
    const int32_t size = random_size();
    char* p = nullptr;
    // Each kind of block has its own resize routine, chosen by the area stored in the model.
    if (b->area == SM_TRANSIENT_AREA) {
      p = static_cast<char*>(SM_realloc(b->p, size));
    } else if (b->area == SM_PERSISTENT_AREA) {
      p = static_cast<char*>(SM_realloc_persistent(b->p, size));
    } else {
      p = static_cast<char*>(SM_realloc_in_area(b->area, b->p, size));
    }
    ASSERT_NE(p, nullptr);
    // The new address goes in first because intact() reads through it, while the old size stays
    // until the check is done. Going from 300 to 100 checks 100 bytes; going from 100 to 300 also
    // checks 100, and the memset then fills the other 200.
    b->p = p;
    ASSERT_TRUE(intact(*b, std::min(size, b->size))) << "resizing keeps the contents";
    std::memset(p, b->fill, static_cast<size_t>(size));
    b->size = size;
  }

  void set_mark() {
    const int32_t id = SM_set_mark();
    ASSERT_GT(id, 0);
    // The mark takes a place in the chain because the storage manager counts its record as an
    // allocation.
    transient.push_back({nullptr, SM_TRANSIENT_AREA, 0, 0, id});
  }

  void free_to_mark() {
    std::vector<size_t> marks;
    for (size_t i = 0; i < transient.size(); ++i) {
      if (transient[i].mark != 0) marks.push_back(i);
    }
    if (marks.empty()) return;
    // Any live mark may be chosen, not just the newest, so one call can release several newer
    // marks. The erase includes the chosen mark itself.
    const size_t at = marks[static_cast<size_t>(pick(static_cast<int32_t>(marks.size())))];
    SM_free_to_mark(transient[at].mark);
    transient.erase(transient.begin() + static_cast<std::ptrdiff_t>(at), transient.end());
  }

  // Compares the counters with sums over the model. bytes_in_use must equal the requested sizes,
  // without overhead, and allocations less frees must equal the number of entries, marks included
  // for the transient area.
  void check_model() {
    ASSERT_EQ(SM_validate_all(), 0);
    ASSERT_TRUE(recorded_errors().empty()) << recorded_errors().front().number;
    uint32_t transient_bytes = 0;
    for (const live_block& b : transient) transient_bytes += static_cast<uint32_t>(b.size);
    const SM_area& t = area(SM_TRANSIENT_AREA);
    ASSERT_EQ(t.n_allocs - t.n_frees, transient.size());
    ASSERT_EQ(t.bytes_in_use, transient_bytes);
    for (int32_t id : std::vector<int32_t>{SM_PERSISTENT_AREA, areas[0], areas[1]}) {
      uint32_t count = 0;
      uint32_t bytes = 0;
      for (const live_block& b : persistent) {
        if (b.area != id) continue;
        ++count;
        bytes += static_cast<uint32_t>(b.size);
      }
      ASSERT_EQ(area(id).n_allocs - area(id).n_frees, count) << id;
      ASSERT_EQ(area(id).bytes_in_use, bytes) << id;
    }
  }

  // Reads every byte of every live block, which is why it runs only on every hundredth step and
  // once at the end. Marks are skipped because the model holds no address for them.
  void check_contents() {
    for (const auto* list : {&persistent, &transient}) {
      for (const live_block& b : *list) {
        if (b.mark != 0) continue;
        ASSERT_EQ(SM_length(b.p), b.size);
        ASSERT_EQ(SM_ask_area(b.p), b.area);
        ASSERT_TRUE(intact(b, b.size));
      }
    }
  }
};

TEST_F(RandomTest, SequenceMatchesTheModel) {
  areas = {SM_create_area("random whole megabytes", 0), SM_create_area("random stepped", 1024)};
  for (int step = 0; step < 3000; ++step) {
    // Out of 100 draws about 40 allocate, 30 release, 18 resize, 6 set a mark and 4 free to one.
    // The last 2 free the whole chain only one time in four, so the chain has time to grow.
    const int32_t op = pick(100);
    if (op < 40) {
      allocate();
    } else if (op < 70) {
      release();
    } else if (op < 88) {
      resize();
    } else if (op < 94) {
      set_mark();
    } else if (op < 98) {
      free_to_mark();
    } else if (pick(4) == 0) {
      SM_free_all_transient();
      transient.clear();
    }
    // A failed ASSERT in a helper returns only from that helper, so the loop has to look for it
    // and stop; later steps would work on a model that no longer matches.
    if (HasFatalFailure()) FAIL() << "at step " << step;
    check_model();
    if (HasFatalFailure()) FAIL() << "at step " << step;
    if (step % 100 == 0) check_contents();
  }
  check_contents();
  SM_free_all_in_area(areas[1]);
  SM_free_area(areas[0]);
  SM_free_all_transient();
  EXPECT_EQ(SM_validate_all(), 0);
}

}  // namespace
