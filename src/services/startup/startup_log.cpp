// Naming and opening the run's system log, and its keep rule.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/error/error.h"
#include "services/env/env.h"
#include "services/startup/startup.h"
#include "services/startup/startup_internal.h"

namespace {

bool log_opened = false;
// The name of the variable that gives the log directory.
char temp_variable[SYS_TEMP_VARIABLE_SIZE] = "KORA_TMP_DIR";

// Where the system keeps temporary files, in the order they are tried.
constexpr const char* system_temp_variables[] = {SYS_DEFAULT_TEMP_VARIABLE, "TMP", "TMPDIR"};
constexpr const char* last_temp_directory = "/tmp";

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t file_time_of_unix_epoch = 116444736000000000ULL;

// A defined but empty value names no directory.
const char* translated_directory(const char* variable) {
  const char* value = ENV_translate_variable(variable);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// "DIRECTORY/PROGRAMSTAMP.syslog" with at most program_room characters of the
// program name; false when it does not fit the error module's name buffer.
bool format_log_name(const char* directory, const char* program_name, int program_room, uint32_t stamp,
                     char* name) {
  const int length = std::snprintf(name, ERROR_LOG_NAME_SIZE, "%s/%.*s%x.syslog", directory, program_room,
                                   program_name, stamp);
  return length > 0 && static_cast<std::size_t>(length) < ERROR_LOG_NAME_SIZE;
}

bool format_whole_name(const char* directory, const char* program_name, uint32_t stamp, char* name) {
  return directory != nullptr &&
         format_log_name(directory, program_name, static_cast<int>(std::strlen(program_name)), stamp,
                         name);
}

}  // namespace

void SYS__choose_log_name(const char* directory, const char* program_name, uint32_t stamp, char* name) {
  if (directory != nullptr && directory[0] == '\0') directory = nullptr;
  if (format_whole_name(directory, program_name, stamp, name)) return;
  for (const char* variable : system_temp_variables) {
    if (format_whole_name(translated_directory(variable), program_name, stamp, name)) return;
  }
  // Last the fixed temporary directory, the program name cut when even that
  // would not fit: the log stays in a temporary directory, never the current one.
  char stamp_text[16];
  const int stamp_length = std::snprintf(stamp_text, sizeof stamp_text, "%x", stamp);
  const int room = static_cast<int>(ERROR_LOG_NAME_SIZE - 1 - std::strlen(last_temp_directory) -
                                    std::strlen("/.syslog")) -
                   stamp_length;
  format_log_name(last_temp_directory, program_name, room, stamp, name);
}

uint32_t SYS__time_stamp() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  const uint64_t intervals = static_cast<uint64_t>(now.tv_sec) * 10000000ULL +
                             static_cast<uint64_t>(now.tv_nsec) / 100 + file_time_of_unix_epoch;
  return static_cast<uint32_t>(intervals);
}

void SYS__create_logfile(const char* program_name) {
  SYS__open_logfile(translated_directory(temp_variable), program_name);
}

void SYS__open_logfile(const char* directory, const char* program_name) {
  if (log_opened) return;
  log_opened = true;
  char name[ERROR_LOG_NAME_SIZE];
  SYS__choose_log_name(directory, program_name, SYS__time_stamp(), name);
  ERROR_set_system_log(name);
  ERROR_init_module_with_deferred_header();
  ERROR_set_traceback(1);
  ERROR_set_log_file_status(ENV_translate_variable(SYS_KEEP_LOG_VARIABLE) != nullptr
                                ? ERROR_LOG_KEEP
                                : ERROR_LOG_KEEP_ON_ERRORS);
}

void sys_ftn_set_temp_directory_(const CMSG* text) {
  std::size_t length = static_cast<std::size_t>(CMSG_bounded_length(*text));
  if (length > SYS_TEMP_VARIABLE_SIZE - 1) length = SYS_TEMP_VARIABLE_SIZE - 1;
  std::memcpy(temp_variable, text->text, length);
  temp_variable[length] = '\0';
}

const char* SYS__ask_temp_variable() { return temp_variable; }

void SYS__reset_log() {
  log_opened = false;
  std::strcpy(temp_variable, SYS_DEFAULT_TEMP_VARIABLE);
}
