// POSIX layer over the C library.
#include "core/posix/posix.h"

#include <cstring>

namespace posix {

namespace {
char login_name[USERNAME_SIZE] = "unknown";
}

char* cuserid(char* buffer) {
  if (buffer != nullptr) std::memcpy(buffer, login_name, USERNAME_SIZE);
  return buffer != nullptr ? buffer : login_name;
}
utsname* uname(utsname* record) {
  std::memset(record, 0, sizeof *record);
  return record;
}
DIR* opendir(const char*) { return nullptr; }
const char* readdir(DIR*) { return nullptr; }
int closedir(DIR*) { return 1; }
int dirstat(DIR*, stat*) { return -1; }
int filestat(const char*, stat*) { return -1; }
int fdstat(int, stat*) { return -1; }
int open(const char*, int, mode_t) { return -1; }
ssize_t readlink(const char*, char*, size_t) { return -1; }
int pipe(int*) { return -1; }
unsigned sleep(unsigned) { return 0; }
time_t posix__make_time(int, int, int, int, int, int) { return -1; }
uint16_t posix__mode_bits(mode_t) { return 0; }

}  // namespace posix
