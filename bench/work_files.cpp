// Writing 1e6 words into a work file and reading them back, against a std::vector<int32_t>
// doing the same in the same run; one word per call into a new file and vector each pass,
// and 512-word blocks per call into a file and vector kept from pass to pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/mem/sm.h"
#include "services/wf/wf.h"

namespace {

constexpr int32_t WORDS = 1000000;
constexpr int32_t BLOCK = 512;

// A new, empty work file.
int32_t open_fresh_file() {
  const int32_t zero = 0;
  int32_t id = 0;
  wf_create_and_open("BENCH ", &zero, &zero, &id, 6);
  return id;
}

void BM_work_file_words(benchmark::State& state) {
  SM_init_module();
  const int32_t one = 1;
  for (auto _ : state) {
    const int32_t id = open_fresh_file();
    for (int32_t i = 0; i < WORDS; ++i) wf_write_ints(&id, &one, &i);
    wf_rewind(&id);
    int64_t sum = 0;
    for (int32_t i = 0; i < WORDS; ++i) {
      int32_t word;
      wf_read_ints(&id, &one, &word);
      sum += word;
    }
    benchmark::DoNotOptimize(sum);
    wf_close_and_delete(&id);
  }
}

void BM_vector_words(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int32_t> words;
    for (int32_t i = 0; i < WORDS; ++i) words.push_back(i);
    benchmark::DoNotOptimize(words.data());
    int64_t sum = 0;
    for (int32_t i = 0; i < WORDS; ++i) sum += words[static_cast<size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
}

void BM_work_file_blocks(benchmark::State& state) {
  SM_init_module();
  std::vector<int32_t> block(BLOCK, 7);
  const int32_t id = open_fresh_file();
  for (auto _ : state) {
    wf_rewind(&id);
    for (int32_t i = 0; i < WORDS; i += BLOCK) wf_write_ints(&id, &BLOCK, block.data());
    wf_rewind(&id);
    for (int32_t i = 0; i < WORDS; i += BLOCK) wf_read_ints(&id, &BLOCK, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  wf_close_and_delete(&id);
}

// The blocks' work file and vector are kept from pass to pass and written again: neither
// side pays for fresh memory each pass.
void BM_vector_blocks(benchmark::State& state) {
  std::vector<int32_t> block(BLOCK, 7);
  std::vector<int32_t> words;
  for (auto _ : state) {
    words.clear();
    for (int32_t i = 0; i < WORDS; i += BLOCK) words.insert(words.end(), block.begin(), block.end());
    benchmark::DoNotOptimize(words.data());
    for (size_t i = 0; i < words.size(); i += BLOCK)
      std::copy(words.begin() + static_cast<std::ptrdiff_t>(i),
                words.begin() + static_cast<std::ptrdiff_t>(i + BLOCK), block.begin());
    benchmark::DoNotOptimize(block.data());
  }
}

BENCHMARK(BM_work_file_words)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vector_words)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_work_file_blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vector_blocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
