// Sequential reading of a 64 MiB file through a binary channel in 4096-byte transfers,
// against read(2) of the same size on the same file in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/cfi/cfi_channel.h"
#include "services/cfi/cfi_layer.h"

namespace {

constexpr int32_t FILE_BYTES = 64 * 1024 * 1024;
constexpr int32_t TRANSFER = 4096;

// The file lives in a fresh directory under TMPDIR (or /tmp) for the whole run.
class BenchFile {
 public:
  BenchFile() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/velt-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    dir_ = name.data();
    path_ = dir_ + "/channels.bin";
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    std::vector<char> block(1 << 20, 'v');
    for (int32_t written = 0; written < FILE_BYTES; written += static_cast<int32_t>(block.size())) {
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
    }
    close(fd);
  }
  ~BenchFile() {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

const BenchFile& bench_file() {
  static const BenchFile file;
  return file;
}

void BM_channel_read(benchmark::State& state) {
  SM_init_module();
  int32_t status = 0;
  fm1900_(&status);
  CMSG spec{};
  spec.length = static_cast<int32_t>(bench_file().path().size());
  std::memcpy(spec.text, bench_file().path().data(), static_cast<size_t>(spec.length));
  std::vector<char> buffer(TRANSFER);
  for (auto _ : state) {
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
