// The system log's stream: a stream over the log file that writes the log's
// header before the first byte that goes through it (written, read or
// positioned). The header's login name, host and local time cost look-ups in
// the user database and the time-zone file; a run that never uses its log,
// and removes it at the end, never makes them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/error/error.h"
#include "core/error/error_state.h"
#include "core/posix/posix.h"

namespace {

struct LogFile {
  int fd = -1;
  bool header_owed = false;
  bool abandoned = false;  // the header could not be written: the rest is dropped
  std::time_t created = 0;
  bool header_failure_aborts = false;  // the header is written as part of the start-up
};

LogFile log_file;

// The header's first words, which depend on nothing: they are written when the log is
// opened, so that a file system that cannot take the header stops the start-up, as it
// would if the whole header were written then.
constexpr char kHeaderLead[] = "*** system log created by ";
constexpr std::size_t kHeaderLeadSize = sizeof kHeaderLead - 1;

// Room for the header with every field at its longest.
constexpr std::size_t kHeaderSize = 256 + posix::USERNAME_SIZE + 5 * posix::UTSNAME_FIELD_SIZE;

long utc_offset_at(std::time_t when) {
  struct tm local;
  return localtime_r(&when, &local) != nullptr ? local.tm_gmtoff : 0;
}

[[noreturn]] void abandon_log() {
  log_file.abandoned = true;
  ERROR__abandon_log_on_header_failure();
}

// The header behind its lead.
void pay_owed_header() {
  if (!log_file.header_owed) return;
  log_file.header_owed = false;
  const char* login = posix::cuserid(nullptr);
  if (login == nullptr || login[0] == '\0') login = "unknown";
  posix::utsname host;
  posix::uname(&host);
  char date[ERROR__DATE_SIZE];
  ERROR__format_local_date(date, log_file.created);
  ERROR__state.utc_offset_seconds = utc_offset_at(log_file.created);
  char header[kHeaderSize];
  const int length = std::snprintf(header, sizeof header,
                                   "%s%s on %s\n"
                                   "Node Name    :- %s\n"
                                   "Machine type :- %s\n"
                                   "OS           :- %s %s %s\n",
                                   kHeaderLead, login, date, host.nodename, host.machine, host.sysname,
                                   host.release, host.version);
  const std::size_t rest = static_cast<std::size_t>(length) - kHeaderLeadSize;
  if (ERROR__write_what_fits(log_file.fd, header + kHeaderLeadSize, rest) == rest) return;
  if (log_file.header_failure_aborts) abandon_log();
  // The run is under way: it goes on without its log rather than stop half-way.
  const int error = errno;
  log_file.abandoned = true;
  ERROR__drop_log_on_header_failure(error);
}

ssize_t write_log(void*, const char* data, std::size_t size) {
  pay_owed_header();
  if (log_file.abandoned) return static_cast<ssize_t>(size);
  return static_cast<ssize_t>(ERROR__write_what_fits(log_file.fd, data, size));
}

ssize_t read_log(void*, char* data, std::size_t size) {
  pay_owed_header();
  ssize_t got;
  do {
    got = read(log_file.fd, data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

int seek_log(void*, off64_t* offset, int whence) {
  pay_owed_header();
  const off64_t position = lseek64(log_file.fd, *offset, whence);
  if (position < 0) return -1;
  *offset = position;
  return 0;
}

int close_log(void*) {
  const int result = close(log_file.fd);
  log_file = LogFile{};
  return result;
}

}  // namespace

std::size_t ERROR__write_what_fits(int fd, const char* text, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, text + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  return done;
}

FILE* ERROR__open_log_stream(int fd) {
  FILE* stream = fopencookie(nullptr, "w+", {read_log, write_log, seek_log, close_log});
  if (stream == nullptr) return nullptr;
  log_file = LogFile{fd, true, false, std::time(nullptr)};
  return stream;
}

void ERROR__write_log_header_now(FILE* log) {
  log_file.header_failure_aborts = true;
  ERROR__flush_log(log);
  log_file.header_failure_aborts = false;
}

void ERROR__begin_log_header() {
  if (ERROR__write_what_fits(log_file.fd, kHeaderLead, kHeaderLeadSize) != kHeaderLeadSize) abandon_log();
}

void ERROR__format_local_date(char (&buffer)[ERROR__DATE_SIZE], std::time_t when) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr || asctime_r(&local, buffer) == nullptr) {
    std::strcpy(buffer, "(unknown time)\n");
  }
}
