// POSIX layer: the login name, the system description, directory listings
// returning entry names, file status records, and thin forms of open,
// readlink, pipe and sleep. Everything lives in namespace posix so that the C
// library's names keep their meaning at global scope.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

namespace posix {

inline constexpr int USERNAME_SIZE = 64;
inline constexpr int UTSNAME_FIELD_SIZE = 14;
inline constexpr int DIR_NAME_SIZE = 264;

// Five NUL-terminated fields of 14 bytes.
struct utsname {
  char sysname[UTSNAME_FIELD_SIZE];
  char nodename[UTSNAME_FIELD_SIZE];
  char release[UTSNAME_FIELD_SIZE];
  char version[UTSNAME_FIELD_SIZE];
  char machine[UTSNAME_FIELD_SIZE];
};

// A file's status. Mode bits: 0x4000 directory, 0x8000 regular file, and
// read 0x100, write 0x80, execute 0x40 for the owner, the same shifted right
// by 3 for the group and by 6 for others. Times are calendar seconds; the
// creation time is the birth time where the file system records one, else
// the modification time.
struct stat {
  uint32_t device;  // 0
  uint16_t inode;   // 0
  uint16_t mode;
  int16_t link_count;       // 1
  int16_t owner;            // 0
  int16_t group;            // 0
  uint32_t special_device;  // 0
  int64_t size;
  int64_t access_time;
  int64_t modification_time;
  int64_t creation_time;
};

struct DIR;

// The login name (looked up on the first call) in a static buffer of USERNAME_SIZE
// bytes, also copied into buffer (of USERNAME_SIZE bytes) when one is given. Never null.
char* cuserid(char* buffer);

utsname* uname(utsname* record);

// Null when the directory cannot be listed. The entries "." and ".." are
// never returned.
DIR* opendir(const char* path);
// The next entry's name, valid until the next call; null at the end.
const char* readdir(DIR* dir);
// 0 when the listing was closed, 1 otherwise.
int closedir(DIR* dir);
// Status of the entry last returned by readdir: 0, or -1 with errno set.
int dirstat(DIR* dir, stat* status);
// 0, or -1 with errno set (ENOENT for a missing file).
int filestat(const char* path, stat* status);
// Status of an open descriptor: 0, or -1 with errno set. With kind given, also the
// file's C library mode (its type and permissions).
int fdstat(int descriptor, stat* status, mode_t* kind = nullptr);

int open(const char* path, int flags, mode_t mode);
ssize_t readlink(const char* path, char* buffer, size_t size);
int pipe(int descriptors[2]);
// Sleeps the whole time even when signals arrive; returns 0.
unsigned sleep(unsigned seconds);

// Holds off every signal that can be held for its lifetime, keeping errno as it finds it
// at the end: a file created and named for removal by the signal clean-up inside one is
// never left behind by a signal that comes in between.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The calendar time of a local time (month 1 to 12), daylight saving decided
// by the library; -1 when it cannot be represented.
time_t posix__make_time(int year, int month, int day, int hour, int minute, int second);
// The mode bits of a file from its C library mode: the directory or regular
// file bit and the nine permission bits.
uint16_t posix__mode_bits(mode_t linux_mode);

}  // namespace posix
