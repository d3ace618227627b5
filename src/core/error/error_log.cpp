// The system log: opening it with its header, formatted writes with the
// rewind on a failed write, the end of session with its keep rules and
// summary, and copying the log's tail to a stream.
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "core/error/error.h"
#include "core/error/error_state.h"
#include "core/posix/posix.h"

namespace {

// The header lives in the first bytes of the log and survives a rewind.
constexpr long kHeaderBytes = 1536;
constexpr int kMaxLogNameVariants = 100;
constexpr const char* kRule52 = "====================================================";
constexpr const char* kStars53 = "*****************************************************";
constexpr const char* kRule80 =
    "________________________________________________________________________________";

// Text built with async-signal-safe operations only, so that the end of
// session can be written from a signal handler as well as at exit.
class SafeText {
 public:
  void add(const char* text) {
    while (*text != '\0' && length_ < sizeof buffer_ - 1) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
  }

  void add_number(long value, int min_digits = 1) {
    char digits[24];
    int count = 0;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0 || count < min_digits);
    if (value < 0) add("-");
    char text[24];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    add(text);
  }

  const char* text() const { return buffer_; }

  void write_to(int fd) const { ERROR__write_what_fits(fd, buffer_, length_); }

 private:
  char buffer_[512] = {};
  std::size_t length_ = 0;
};

// "Sun Dec 27 14:28:03 2026\n" from the local time offset recorded when the
// log's header was written (localtime is not async-signal-safe).
void add_signal_safe_date(SafeText& text, long utc_offset) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long seconds = static_cast<long long>(now.tv_sec) + utc_offset;
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  long long second_of_day = seconds - days * 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long day_of_era = z - era * 146097;
  long long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  long long shifted_month = (5 * day_of_year + 2) / 153;
  long long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  long long weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday

  text.add(kDays[weekday]);
  text.add(" ");
  text.add(kMonths[month - 1]);
  text.add(day < 10 ? "  " : " ");
  text.add_number(static_cast<long>(day));
  text.add(" ");
  text.add_number(static_cast<long>(second_of_day / 3600), 2);
  text.add(":");
  text.add_number(static_cast<long>(second_of_day / 60 % 60), 2);
  text.add(":");
  text.add_number(static_cast<long>(second_of_day % 60), 2);
  text.add(" ");
  text.add_number(static_cast<long>(year));
  text.add("\n");
}

const char* plural(int32_t count) { return count == 1 ? "" : "s"; }

const char* shown_log_name() {
  const ERROR__state_record& s = ERROR__state;
  return s.created_log_path[0] != '\0' ? s.created_log_path : s.log_name;
}

void build_summary(SafeText& text) {
  const ERROR__state_record& s = ERROR__state;
  const char* rule = "==================================================\n";
  text.add(rule);
  text.add("There were ");
  text.add_number(s.notes);
  text.add(" note");
  text.add(plural(s.notes));
  text.add(" and ");
  text.add_number(s.errors);
  text.add(" error");
  text.add(plural(s.errors));
  text.add(" during this run\nPlease see log file in ");
  text.add(shown_log_name());
  text.add("\n");
  text.add(rule);
}

bool summary_wanted() {
  const ERROR__state_record& s = ERROR__state;
  return s.summary && (s.notes != 0 || s.errors != 0);
}

bool log_is_kept() {
  const ERROR__state_record& s = ERROR__state;
  switch (s.keep_rule) {
    case ERROR_LOG_KEEP_ON_NOTES_OR_ERRORS: return s.notes != 0 || s.errors != 0;
    case ERROR_LOG_KEEP_ON_ERRORS: return s.errors != 0;
    default: return true;
  }
}

// Once per session: false when the module is not started or has no keep
// rule; otherwise tells whether the log is kept and clears the rule.
bool decide_end_of_session(bool& kept) {
  ERROR__state_record& s = ERROR__state;
  if (s.startup == ERROR__NOT_STARTED || s.keep_rule == ERROR_LOG_KEEP_NONE) return false;
  kept = log_is_kept();
  s.keep_rule = ERROR_LOG_KEEP_NONE;
  return true;
}

void remove_created_log() {
  ERROR__state_record& s = ERROR__state;
  if (s.created_log_path[0] == '\0') return;
  unlink(s.created_log_path);
  s.created_log_path[0] = '\0';
}

// Writes lines to the error stream between rules of 80 '_' with empty lines
// around each rule. Each line is a format with the one text argument.
void report_framed(std::initializer_list<const char*> lines, const char* argument) {
  std::fprintf(stderr, "\n%s\n\n", kRule80);
  for (const char* line : lines) {
    std::fprintf(stderr, line, argument);
    std::fputc('\n', stderr);
  }
  std::fprintf(stderr, "\n%s\n\n", kRule80);
}

// "dir/name.ext" with "-N" before the extension of the last component.
bool make_name_variant(const char* name, int variant, char (&out)[ERROR_LOG_NAME_SIZE]) {
  const char* slash = std::strrchr(name, '/');
  const char* base = slash != nullptr ? slash + 1 : name;
  const char* dot = std::strrchr(base, '.');
  std::size_t stem =
      dot != nullptr && dot != base ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  int length =
      std::snprintf(out, sizeof out, "%.*s-%d%s", static_cast<int>(stem), name, variant, name + stem);
  return length > 0 && length < static_cast<int>(sizeof out);
}

// Creates the log exclusively (never following a link, readable by the user
// only), taking a new name while the name is taken. On success the name in
// use is stored as the log name and as the file this process may remove.
FILE* create_log_file() {
  ERROR__state_record& s = ERROR__state;
  char name[ERROR_LOG_NAME_SIZE];
  std::memcpy(name, s.log_name, sizeof name);
  for (int variant = 1;; ++variant) {
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      FILE* stream = ERROR__open_log_stream(fd);
      if (stream == nullptr) {
        close(fd);
        unlink(name);
        return nullptr;
      }
      std::memcpy(s.log_name, name, sizeof name);
      std::memcpy(s.created_log_path, name, sizeof name);
      s.opened_log_fd = fd;
      return stream;
    }
    if (errno != EEXIST || variant > kMaxLogNameVariants ||
        !make_name_variant(s.log_name, variant, name)) {
      return nullptr;
    }
  }
}

// After a failed write the log restarts behind its header with a banner. The
// banner is written directly: when it fails too, it is dropped.
void rewind_log_after_failed_write(FILE* log) {
  ERROR__state_record& s = ERROR__state;
  __fpurge(log);  // what could not be written is dropped with the rest
  std::clearerr(log);
  ++s.rewind_count;
  std::fseek(log, kHeaderBytes, SEEK_SET);
  std::fprintf(log, "\n%s\n%s\n** Log file rewound on error (disk full?) %d time%s **\n%s\n%s\n",
               kStars53, kStars53, s.rewind_count, plural(s.rewind_count), kStars53, kStars53);
  std::fflush(log);
  std::clearerr(log);
}

}  // namespace

// The log that could not take its header is of no use: it is removed (this process
// created it) rather than left behind empty. The stream is left open: this may run
// inside its write, and the exit drops what it holds.
void ERROR__abandon_log_on_header_failure() {
  remove_created_log();
  ERROR__state.keep_rule = ERROR_LOG_KEEP_NONE;
  std::fprintf(stderr,
               "%s\nError writing the header information to the log file\n"
               "\"%s\" even though the file could be\n"
               "opened. This could be because there is no disk space\n"
               "available. Startup aborted.\n%s\n",
               kRule52, ERROR__state.log_name, kRule52);
  std::exit(1);
}

void ERROR__drop_log_on_header_failure(int error) {
  remove_created_log();
  ERROR__state.keep_rule = ERROR_LOG_KEEP_NONE;
  std::fprintf(stderr, "*** The system log \"%s\" cannot be written (%s): the run goes on without it\n",
               ERROR__state.log_name, std::strerror(error));
}

int lprintf(const char* format, ...) {
  if (ERROR_system_log == nullptr) {
    std::fputs("*** ERROR system never initialised, sending output to stderr ***\n", stderr);
    ERROR_system_log = stderr;
  }
  FILE* log = ERROR_system_log;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int written = std::vfprintf(log, format, args);
  va_end(args);
  if (ERROR__flush_log(log) && written < 0) written = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  return written;
}

bool ERROR__flush_log(FILE* log) {
  std::fflush(log);
  if (!std::ferror(log)) return false;
  rewind_log_after_failed_write(log);
  return true;
}

void ERROR__close_log_stream() {
  ERROR__state_record& s = ERROR__state;
  if (s.opened_log != nullptr) {
    std::fclose(s.opened_log);
    s.opened_log = nullptr;
    s.opened_log_fd = -1;
    ERROR_trace_set_output(stderr);
  }
  ERROR_system_log = nullptr;
}

void ERROR__open_system_log(bool header_now) {
  ERROR__state_record& s = ERROR__state;
  if (s.log_name[0] == '\0') ERROR__copy_tail(s.log_name, sizeof s.log_name, ERROR_DEFAULT_LOG_NAME);
  FILE* log = create_log_file();
  if (log == nullptr) {
    report_framed({"Failed to open the log file \"%s\".",
                   "This could be because the file name is invalid, the directory",
                   "does not exist or the access rights on the directory",
                   "will not allow files to be created by you or the file already",
                   "exists and is not owned by you."},
                  s.log_name);
    if (std::strcmp(s.log_name, ERROR_DEFAULT_LOG_NAME) == 0) std::exit(1);
    ERROR__copy_tail(s.log_name, sizeof s.log_name, ERROR_DEFAULT_LOG_NAME);
    log = create_log_file();
    if (log == nullptr) {
      report_framed({"Tried to open the default named system log instead,",
                     "but failed (default log file was \"%s\").",
                     "This is probably because the access rights on the current directory",
                     "will not allow files to be created by you."},
                    s.log_name);
      std::exit(1);
    }
  }
  s.keep_rule = ERROR_LOG_KEEP;
  s.opened_log = log;
  ERROR_system_log = log;
  ERROR__begin_log_header();
  // Waits in the buffer behind the owed header, so that the first write pays for both.
  std::fputs("error was compiled without CHECKING_COMPILE\n", log);
  ERROR_trace_set_output(log);
  if (header_now) ERROR__write_log_header_now(log);
}

void ERROR_exit_module() {
  ERROR__state_record& s = ERROR__state;
  bool kept = false;
  if (!decide_end_of_session(kept)) return;
  if (kept) {
    if (ERROR_system_log != nullptr) {
      char date[ERROR__DATE_SIZE];
      ERROR__format_local_date(date, std::time(nullptr));
      std::fprintf(ERROR_system_log, "@@@ End of session %s", date);
      std::fflush(ERROR_system_log);
    }
    ERROR__close_log_stream();
    if (summary_wanted()) {
      SafeText summary;
      build_summary(summary);
      std::fputs(summary.text(), stderr);
    }
  } else {
    // What waits in the buffer (the owed header with it) goes with the file.
    if (s.opened_log != nullptr) __fpurge(s.opened_log);
    ERROR__close_log_stream();
    remove_created_log();
  }
  s.startup = ERROR__NOT_STARTED;
}

void ERROR_exit_module_signal_safe() {
  ERROR__state_record& s = ERROR__state;
  bool kept = false;
  if (!decide_end_of_session(kept)) return;
  if (kept) {
    // A kept log has its header: a rule that keeps it whatever is counted writes the header
    // when it is set, and what is counted was logged.
    if (s.opened_log_fd >= 0) {
      SafeText end_line;
      end_line.add("@@@ End of session ");
      add_signal_safe_date(end_line, s.utc_offset_seconds);
      end_line.write_to(s.opened_log_fd);
    }
    if (summary_wanted()) {
      SafeText summary;
      build_summary(summary);
      summary.write_to(STDERR_FILENO);
    }
  } else {
    remove_created_log();
  }
  s.startup = ERROR__NOT_STARTED;
}

void ERROR_log_file_to_stream(long n, FILE* stream) {
  FILE* log = ERROR_system_log;
  if (log == nullptr || stream == nullptr) return;
  std::fflush(log);
  long position = std::ftell(log);
  if (position < 0) return;
  if (std::fseek(log, position < n ? 0 : position - n, SEEK_SET) != 0) return;
  char line[1024];
  while (std::fgets(line, sizeof line, log) != nullptr) std::fputs(line, stream);
  std::clearerr(log);
  std::fseek(log, position, SEEK_SET);
}

void ERROR_log_file_to_stdout() { ERROR_log_file_to_stream(4000, stdout); }

void ERROR__unix_internal(const char* format, ...) {
  int error_number = errno;
  char message[ERROR_MESSAGE_SIZE];
  const char* text = strerrordesc_np(error_number);
  int prefix =
      text != nullptr
          ? std::snprintf(message, sizeof message, "UNIX ERROR: errno %d: %s", error_number, text)
          : std::snprintf(message, sizeof message, "UNIX ERROR: errno %d", error_number);
  va_list args;
  va_start(args, format);
  std::vsnprintf(message + prefix, sizeof message - static_cast<std::size_t>(prefix), format, args);
  va_end(args);
  ERROR_internal(__FILE__, __LINE__, "%s", message);
}

void ERROR__trace_back_to_log() {
  ERROR__state_record& s = ERROR__state;
  if (ERROR_system_log == nullptr) {
    std::fputs("*** ERROR system log never initialised, sending output to stderr ***\n", stderr);
    ERROR_system_log = stderr;
  }
  ++s.traceback_depth;
  if (s.traceback_depth == 1) {
    ERROR_trace_back(ERROR_system_log);
    std::fflush(ERROR_system_log);
  } else {
    lprintf("**** Recursive call to trace back - level %d ****\n", s.traceback_depth);
  }
  --s.traceback_depth;
}
