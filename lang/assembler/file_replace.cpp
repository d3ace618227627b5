/*
 * Writes the bytes to a temporary file and renames it onto the path, removing the temporary file
 * when a step fails.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace lang {

namespace {

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the next round goes on from done.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The permissions a newly created file gets under the process's mask.
mode_t created_mode() {
  // umask tells the mask only by setting one, so it is put back at once; mask 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool replace_file(const std::string& path, const std::string& bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());  // exclusive, mode 0600, a fresh name
  if (fd < 0) return false;
  bool good = write_all(fd, bytes) && fchmod(fd, created_mode()) == 0;
  // close stands first so that it runs even after a failed write.
  good = close(fd) == 0 && good;
  if (good && std::rename(name.data(), path.c_str()) == 0) return true;
  unlink(name.data());
  return false;
}

}  // namespace lang
