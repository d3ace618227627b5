// Reading a 100,000-line text file line by line through a text channel (fm1110_),
// against fgets on the same file in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/cfi/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t LINE_COUNT = 100000;
constexpr int32_t LINE_ROOM = 132;

// The file lives in a fresh directory under TMPDIR (or /tmp) for the whole run: lines
// of 20 to 79 characters, as sources and listings have.
class BenchFile {
 public:
  BenchFile() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/velt-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    dir_ = name.data();
    path_ = dir_ + "/lines.txt";
    std::string text;
    for (int32_t line = 0; line < LINE_COUNT; ++line) {
      text.append(static_cast<size_t>(20 + line % 60), static_cast<char>('a' + line % 26));
      text.push_back('\n');
    }
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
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

void BM_fm1110_lines(benchmark::State& state) {
  SM_init_module();
  int32_t status = 0;
  fm1900_(&status);
  CMSG spec{};
  spec.length = static_cast<int32_t>(bench_file().path().size());
  std::memcpy(spec.text, bench_file().path().data(), static_cast<size_t>(spec.length));
  char line[LINE_ROOM];
  for (auto _ : state) {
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
    for (fm1110_(&channel, &length, line, &status); status == 0; fm1110_(&channel, &length, line, &status)) {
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
