// The compile summary line through the formatted edit, against snprintf in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "services/xledit/xledit.h"

namespace {

// The length comes from strlen and no terminating zero is copied. The text must fit the record's
// text field, since nothing here cuts it.
CMSG counted(const char* text) {
  CMSG message{};
  message.length = static_cast<int32_t>(std::strlen(text));
  std::memcpy(message.text, text, static_cast<size_t>(message.length));
  return message;
}

void BM_xledit_summary(benchmark::State& state) {
  const CMSG format = counted("*** %i VELT PROGRAMS COMPILED WITHOUT ERROR");
  CMSG line{};
  int32_t count = 0;
  for (auto _ : state) {
    // The count changes each pass, so both benchmarks format the same run of numbers, from one
    // digit up to several.
    ++count;
    xledit_(&line, &format, &count);
    benchmark::DoNotOptimize(line);
  }
}

void BM_snprintf_summary(benchmark::State& state) {
  // One byte more than L_SPEC leaves room for the zero that snprintf adds.
  char line[L_SPEC + 1];
  int32_t count = 0;
  for (auto _ : state) {
    ++count;
    std::snprintf(line, sizeof line, "*** %d VELT PROGRAMS COMPILED WITHOUT ERROR", count);
    benchmark::DoNotOptimize(line);
  }
}

BENCHMARK(BM_xledit_summary);
BENCHMARK(BM_snprintf_summary);

}  // namespace

BENCHMARK_MAIN();
