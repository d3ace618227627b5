// Reading a 100,000-line text file line by line through a text channel (fm1110_),
// against fgets on the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_file.h"
#include "core/mem/sm.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Each iteration opens the shared file, reads to the end one line at a time and closes it, through
// the channel routines in one benchmark and stdio in the other. Both check their count against
// LINE_COUNT, so a pass that stops early or splits a line aborts instead of yielding a rate.
constexpr int32_t LINE_COUNT = 100000;
constexpr int32_t LINE_ROOM = L_SPEC;

// Lines of 20 to 79 characters, as sources and listings have.
std::string bench_lines() {
  std::string text;
  for (int32_t line = 0; line < LINE_COUNT; ++line) {
    text.append(static_cast<size_t>(20 + line % 60), static_cast<char>('a' + line % 26));
    text.push_back('\n');
  }
  return text;
}

const BenchFile& bench_file() {
  static const BenchFile file("lines.txt", bench_lines());
  return file;
}

void BM_fm1110_lines(benchmark::State& state) {
  SM_init_module();
  int32_t status = 0;
  fm1900_(&status);
  CMSG spec = bench_file().spec();
  char line[LINE_ROOM];
  for (auto _ : state) {
    // The fm routines take their arguments by address, so even constants need a variable.
    const int32_t access = UD_ACC_READ;
    const int32_t type = 0;
    int32_t channel = 0;
    fm1010_(&spec, &access, &type, &channel);
    if (channel < 0) {
      state.SkipWithError("open failed");
      return;
    }
    int32_t lines = 0;
    int32_t length = 0;
    // Any non-zero status ends the loop, an error as well as the end of the file; the count check
    // below tells a full pass from a broken one.
    for (fm1110_(&channel, &length, line, &status); status == 0;
         fm1110_(&channel, &length, line, &status)) {
      ++lines;
    }
    if (lines != LINE_COUNT) std::abort();
    benchmark::DoNotOptimize(line);
    const int32_t keep = 0;
    fm1400_(&channel, &keep, &status);
  }
  state.SetItemsProcessed(state.iterations() * LINE_COUNT);
}

void BM_fgets_lines(benchmark::State& state) {
  // Two bytes more than the channel's buffer, for the newline that fgets keeps and the terminating
  // null.
  char line[LINE_ROOM + 2];
  for (auto _ : state) {
    FILE* file = std::fopen(bench_file().path().c_str(), "r");
    int32_t lines = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) ++lines;
    if (lines != LINE_COUNT) std::abort();
    benchmark::DoNotOptimize(line);
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * LINE_COUNT);
}

BENCHMARK(BM_fgets_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fm1110_lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
