// Preloaded into a program under test: the reads of one file fail with EIO from a given
// one on, as a failing disk would. VELT_READ_FAULT_FILE names the file (the last component
// of its path), VELT_READ_FAULT_AT the first read that fails, counted from 1. The program
// reads its text files through streams, whose reads stdio makes inside the C library: the
// stream opened over that file's descriptor is given a read routine that counts and fails.
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using fdopen_fn = FILE* (*)(int, const char*);

long reads_of_file = 0;

bool is_the_file(int fd, const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* last = std::strrchr(path, '/');
  return std::strcmp(last != nullptr ? last + 1 : path, name) == 0;
}

int descriptor_of(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

ssize_t failing_read(void* cookie, char* buffer, size_t size) {
  if (++reads_of_file >= std::atol(std::getenv("VELT_READ_FAULT_AT"))) {
    errno = EIO;
    return -1;
  }
  return read(descriptor_of(cookie), buffer, size);
}

ssize_t plain_write(void* cookie, const char* buffer, size_t size) {
  return write(descriptor_of(cookie), buffer, size);
}

int plain_seek(void* cookie, off64_t* offset, int whence) {
  const off_t at = lseek(descriptor_of(cookie), *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int plain_close(void* cookie) { return close(descriptor_of(cookie)); }

}  // namespace

extern "C" FILE* fdopen(int fd, const char* mode) {
  static const fdopen_fn next = reinterpret_cast<fdopen_fn>(dlsym(RTLD_NEXT, "fdopen"));
  const char* name = std::getenv("VELT_READ_FAULT_FILE");
  if (name == nullptr || std::getenv("VELT_READ_FAULT_AT") == nullptr || !is_the_file(fd, name))
    return next(fd, mode);
  void* cookie = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  return fopencookie(cookie, mode, {failing_read, plain_write, plain_seek, plain_close});
}
