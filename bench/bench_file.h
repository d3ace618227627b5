// A file that lives in a fresh directory under TMPDIR (or /tmp) for the whole run of a
// benchmark program, written once with the bytes the benchmark asks for.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmsg/cmsg_record.h"

class BenchFile {
 public:
  BenchFile(const std::string& name, const std::string& bytes) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/velt-bench-XXXXXX";
    std::vector<char> directory(pattern.begin(), pattern.end());
    directory.push_back('\0');
    if (mkdtemp(directory.data()) == nullptr) std::abort();
    dir_ = directory.data();
    path_ = dir_ + "/" + name;
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    close(fd);
  }
  ~BenchFile() {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  BenchFile(const BenchFile&) = delete;
  BenchFile& operator=(const BenchFile&) = delete;

  const std::string& path() const { return path_; }
  // The path as the file layer's counted specification.
  CMSG spec() const {
    CMSG spec{};
    spec.length = static_cast<int32_t>(path_.size());
    std::memcpy(spec.text, path_.data(), path_.size());
    return spec;
  }

 private:
  std::string dir_;
  std::string path_;
};
