// Sequential reading of a 64 MiB file through a binary channel in 4096-byte transfers,
// against read(2) of the same size on the same file in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_file.h"
#include "core/mem/sm.h"
#include "services/cfi/cfi_channel.h"
#include "services/cfi/cfi_layer.h"

namespace {

// Both benchmarks time whole passes over one shared file: each iteration opens it, reads
// FILE_BYTES in TRANSFER steps and closes it, so the cost of opening and closing counts on both
// sides. A transfer that fails its check aborts the program, so no rate is reported for a partial
// pass. FILE_BYTES must stay a multiple of TRANSFER, or the last read(2) would come up short; here
// 67108864 / 4096 gives 16384 transfers.
constexpr int32_t FILE_BYTES = 64 * 1024 * 1024;
constexpr int32_t TRANSFER = 4096;

const BenchFile& bench_file() {
  static const BenchFile file("channels.bin", std::string(FILE_BYTES, 'v'));
  return file;
}

void BM_channel_read(benchmark::State& state) {
  SM_init_module();
  int32_t status = 0;
  fm1900_(&status);
  CMSG spec = bench_file().spec();
  std::vector<char> buffer(TRANSFER);
  for (auto _ : state) {
    // Built anew in each iteration, so each open starts from the same zeroed fields and record
    // length.
    udHdr header{};
    header.record_length = CFI_DEFAULT_RECORD_LENGTH;
    const int32_t channel = fmOpen(&spec, UD_ACC_READ, 0, UD_ORG_BINARY, &header);
    if (channel < 0) {
      state.SkipWithError("open failed");
      return;
    }
    for (int32_t done = 0; done < FILE_BYTES; done += TRANSFER) {
      if (fmRead(channel, TRANSFER, buffer.data()) != 0) std::abort();
    }
    benchmark::DoNotOptimize(buffer.data());
    // fmClose takes the table entry, so the number from fmOpen serves as the index into fcbTbl.
    fmClose(fcbTbl[channel], CFI_KEEP);
  }
  state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}

void BM_read_syscall(benchmark::State& state) {
  std::vector<char> buffer(TRANSFER);
  for (auto _ : state) {
    const int fd = open(bench_file().path().c_str(), O_RDONLY);
    for (int32_t done = 0; done < FILE_BYTES; done += TRANSFER) {
      if (read(fd, buffer.data(), TRANSFER) != TRANSFER) std::abort();
    }
    benchmark::DoNotOptimize(buffer.data());
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}

BENCHMARK(BM_read_syscall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_channel_read)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
