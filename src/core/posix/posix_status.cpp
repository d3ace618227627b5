// POSIX layer: file status records and directory listings.
#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/posix/posix.h"

namespace posix {

struct DIR {
  ::DIR* handle;
  char name[DIR_NAME_SIZE];  // the entry last returned; empty before the first
};

namespace {

int64_t seconds_of(const statx_timestamp& stamp) { return stamp.tv_sec; }

// Status of path relative to directory (or of the descriptor itself when path
// is empty and flags hold AT_EMPTY_PATH).
int status_at(int directory, const char* path, int flags, stat* status, mode_t* kind = nullptr) {
  struct statx info {};
  if (statx(directory, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return -1;
  if (kind != nullptr) *kind = info.stx_mode;
  *status = stat{};
  status->mode = posix__mode_bits(info.stx_mode);
  status->link_count = 1;
  status->size = static_cast<int64_t>(info.stx_size);
  status->modification_time = seconds_of(info.stx_mtime);
  const int64_t access = seconds_of(info.stx_atime);
  status->access_time = access != 0 ? access : status->modification_time;
  const int64_t birth = (info.stx_mask & STATX_BTIME) ? seconds_of(info.stx_btime) : 0;
  status->creation_time = birth != 0 ? birth : status->modification_time;
  return 0;
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

uint16_t posix__mode_bits(mode_t linux_mode) {
  // Only the directory and regular-file bits are reported: other kinds of
  // file have type codes that overlap these bits.
  uint16_t bits = static_cast<uint16_t>(linux_mode & 0777);
  if (S_ISDIR(linux_mode)) bits |= 0x4000;
  if (S_ISREG(linux_mode)) bits |= 0x8000;
  return bits;
}

int filestat(const char* path, stat* status) { return status_at(AT_FDCWD, path, 0, status); }

int fdstat(int descriptor, stat* status, mode_t* kind) {
  return status_at(descriptor, "", AT_EMPTY_PATH, status, kind);
}

DIR* opendir(const char* path) {
  ::DIR* handle = ::opendir(path);
  if (handle == nullptr) return nullptr;
  DIR* dir = new (std::nothrow) DIR{handle, {}};
  if (dir == nullptr) {
    std::fputs("opendir: malloc failed\n", stderr);
    ::closedir(handle);
  }
  return dir;
}

const char* readdir(DIR* dir) {
  for (;;) {
    const dirent* entry = ::readdir(dir->handle);
    if (entry == nullptr) {
      dir->name[0] = '\0';
      return nullptr;
    }
    if (is_dot_entry(entry->d_name)) continue;
    std::snprintf(dir->name, sizeof dir->name, "%s", entry->d_name);
    return dir->name;
  }
}

int closedir(DIR* dir) {
  if (dir == nullptr) return 1;
  const int result = ::closedir(dir->handle) == 0 ? 0 : 1;
  delete dir;
  return result;
}

int dirstat(DIR* dir, stat* status) {
  if (dir->name[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  return status_at(dirfd(dir->handle), dir->name, 0, status);
}

}  // namespace posix
