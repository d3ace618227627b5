// Storage manager against the C library's malloc and free on the same workloads:
// a mixed-size allocate/free sequence through the persistent area, and many
// small transient blocks released at once back to a mark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/mem/sm.h"

namespace {

// Two workloads run once through SM and once through malloc, with inputs drawn from fixed seeds
// and kept in function statics, so both allocators see identical sizes in identical order. The
// mixed pair shares one template and differs only in the two callables passed to it. The transient
// pair is written out separately, because a mark releases its blocks in one call while free needs
// every pointer kept.
constexpr int operations = 1000000;
constexpr int slots = 1000;

struct step {
  int32_t slot;
  int32_t size;  // 0 frees the slot, else allocates it
};

// One fixed random order of allocations and frees, sizes 8 to 4096 bytes.
const std::vector<step>& mixed_sequence() {
  static const std::vector<step> sequence = [] {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> slot(0, slots - 1);
    std::uniform_int_distribution<int32_t> size(8, 4096);
    std::vector<bool> used(slots, false);
    std::vector<step> steps;
    steps.reserve(operations);
    for (int i = 0; i < operations; ++i) {
      const int32_t s = slot(random);
      // The used flag makes a slot alternate between the two kinds of step: its first draw
      // allocates, say, 100 bytes, its second gives size 0 and frees them, its third allocates
      // again. A free therefore never meets an empty slot, and an allocation never overwrites a
      // held pointer.
      steps.push_back({s, used[s] ? 0 : size(random)});
      used[s] = !used[s];
    }
    return steps;
  }();
  return sequence;
}

// The sequence is fetched before the timed loop, which keeps random number generation out of the
// figures. Each iteration begins and ends with all slots null, as the sequence requires.
template <typename Alloc, typename Free>
void run_mixed(benchmark::State& state, Alloc alloc, Free release) {
  const std::vector<step>& sequence = mixed_sequence();
  std::vector<void*> held(slots, nullptr);
  for (auto _ : state) {
    for (const step& s : sequence) {
      if (s.size == 0) {
        release(held[s.slot]);
        held[s.slot] = nullptr;
      } else {
        held[s.slot] = alloc(s.size);
        static_cast<char*>(held[s.slot])[0] = 1;
      }
    }
    // Slots drawn an odd number of times still hold a block here. The others are null and are
    // passed on too, so the release callable has to accept null.
    for (void*& p : held) {
      release(p);
      p = nullptr;
    }
  }
  // Counts the steps of the sequence only; the closing sweep over the slots adds time but no
  // items.
  state.SetItemsProcessed(state.iterations() * operations);
}

void BM_mixed_sm(benchmark::State& state) {
  SM_init_module();
  run_mixed(
      state, [](int32_t n) { return SM_alloc_persistent(n); }, [](void* p) { SM_free(p); });
}

void BM_mixed_malloc(benchmark::State& state) {
  run_mixed(
      state, [](int32_t n) { return std::malloc(static_cast<size_t>(n)); },
      [](void* p) { std::free(p); });
}

constexpr int small_blocks = 10000;

const std::vector<int32_t>& small_sizes() {
  static const std::vector<int32_t> sizes = [] {
    std::mt19937 random(777);
    std::uniform_int_distribution<int32_t> size(8, 64);
    std::vector<int32_t> v;
    for (int i = 0; i < small_blocks; ++i) v.push_back(size(random));
    return v;
  }();
  return sizes;
}

void BM_transient_mark_sm(benchmark::State& state) {
  SM_init_module();
  const std::vector<int32_t>& sizes = small_sizes();
  for (auto _ : state) {
    // Taken before the first allocation of the iteration, so that releasing to it covers all 10000
    // blocks and the next iteration starts from the same level.
    const int32_t mark = SM_set_mark();
    for (int32_t n : sizes) static_cast<char*>(SM_alloc(n))[0] = 1;
    SM_free_to_mark(mark);
  }
  state.SetItemsProcessed(state.iterations() * small_blocks);
}

void BM_transient_mark_malloc(benchmark::State& state) {
  const std::vector<int32_t>& sizes = small_sizes();
  std::vector<void*> held(sizes.size());
  for (auto _ : state) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      held[i] = std::malloc(static_cast<size_t>(sizes[i]));
      static_cast<char*>(held[i])[0] = 1;
    }
    // Frees in reverse order of allocation. The test reads i before the decrement, so the body
    // sees 9999 down to 0 and the unsigned index is never used after wrapping.
    for (size_t i = held.size(); i-- > 0;) std::free(held[i]);
  }
  state.SetItemsProcessed(state.iterations() * small_blocks);
}

}  // namespace

BENCHMARK(BM_mixed_sm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mixed_malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transient_mark_sm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_transient_mark_malloc)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
