// POSIX layer: login name, system description, open, links, pipes, sleeping, held signals.
#include "core/posix/posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace posix {

namespace {

// Copies at most size - 1 characters and terminates them.
void copy_cut(char* destination, const char* source, size_t size) {
  // The source need not be terminated within its first size - 1 characters, as strnlen stops
  // there. size must be at least 1: with 0, size - 1 wraps to the largest size_t and bounds
  // nothing.
  const size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}

bool name_from_password_entry(char* buffer) {
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed fallback size.
  std::vector<char> scratch(size_hint > 0 ? static_cast<size_t>(size_hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves found null, so
  // both are tested. The strings of the entry lie in scratch, so the name has to be copied out
  // before this function returns.
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr || found->pw_name[0] == '\0') {
    return false;
  }
  copy_cut(buffer, found->pw_name, USERNAME_SIZE);
  return true;
}

bool name_from_login_session(char* buffer) {
  char name[256];
  if (getlogin_r(name, sizeof name) != 0 || name[0] == '\0') return false;
  copy_cut(buffer, name, USERNAME_SIZE);
  return true;
}

}  // namespace

// The name is looked up once: each look-up reads the system's user databases.
char* cuserid(char* buffer) {
  static char login_name[USERNAME_SIZE];
  static bool looked_up = false;
  // The && chain sets the order: the effective user's password entry first, then the login
  // session, and the fixed text only when both fail.
  if (!looked_up && !name_from_password_entry(login_name) && !name_from_login_session(login_name)) {
    copy_cut(login_name, "unknown", USERNAME_SIZE);
  }
  looked_up = true;
  if (buffer == nullptr) return login_name;
  std::memcpy(buffer, login_name, USERNAME_SIZE);
  return buffer;
}

utsname* uname(utsname* record) {
  // Clearing first leaves version empty, since nothing below fills it, and on failure release and
  // machine as well.
  std::memset(record, 0, sizeof *record);
  struct ::utsname system {};
  if (::uname(&system) != 0) {
    copy_cut(record->sysname, "Linux", UTSNAME_FIELD_SIZE);
    copy_cut(record->nodename, "<nodename>", UTSNAME_FIELD_SIZE);
    return record;
  }
  copy_cut(record->sysname, system.sysname, UTSNAME_FIELD_SIZE);
  copy_cut(record->nodename, system.nodename, UTSNAME_FIELD_SIZE);
  int major = 0;
  int minor = 0;
  // Only the first two numbers are kept, so that a long release fits the 14-byte field:
  // "5.15.0-91-generic" becomes "5.15". A release that does not start with two numbers is cut to
  // 13 characters instead.
  if (std::sscanf(system.release, "%d.%d", &major, &minor) == 2) {
    std::snprintf(record->release, UTSNAME_FIELD_SIZE, "%d.%d", major, minor);
  } else {
    copy_cut(record->release, system.release, UTSNAME_FIELD_SIZE);
  }
  copy_cut(record->machine, system.machine, UTSNAME_FIELD_SIZE);
  return record;
}

// The leading :: reaches the C library; without it the call would name this function and recurse.
int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

ssize_t readlink(const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); }

int pipe(int descriptors[2]) { return ::pipe(descriptors); }

unsigned sleep(unsigned seconds) {
  timespec left{static_cast<time_t>(seconds), 0};
  // On a signal nanosleep stores the time still to go in left, so the next round sleeps only the
  // remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t every;
  sigfillset(&every);
  sigprocmask(SIG_BLOCK, &every, &previous_);
}

SignalsHeld::~SignalsHeld() {
  const int saved = errno;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}

time_t posix__make_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm broken_down{};
  // std::tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  broken_down.tm_year = year - 1900;
  broken_down.tm_mon = month - 1;
  broken_down.tm_mday = day;
  broken_down.tm_hour = hour;
  broken_down.tm_min = minute;
  broken_down.tm_sec = second;
  broken_down.tm_isdst = -1;
  return std::mktime(&broken_down);
}

}  // namespace posix
