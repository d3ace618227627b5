/*
 * Turns a raise into an ordinary return value. A run installs a handler that jumps back into it,
 * and the details are then read from the error module's record of the last error. Notes take
 * another path: the handler is a static function without an object, so it finds the current
 * catcher's list through a file-level pointer, which the constructor sets and the destructor
 * clears.
 */
#include "support/raise_catcher.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdlib>

#include "core/error/error.h"

namespace {

std::vector<std::string>* active_notes = nullptr;

RaiseCatcher::Raise last_raise() {
  RaiseCatcher::Raise raise;
  raise.raised = true;
  raise.failure_code = ERROR_ask_failure_code();
  raise.type = ERROR_ask_exception_type();
  std::vector<char> file(ERROR_FILE_NAME_SIZE);
  std::vector<char> message(ERROR_MESSAGE_SIZE);
  ERROR_ask_last_error(file.data(), &raise.line, message.data());
  raise.file = file.data();
  raise.message = message.data();
  return raise;
}

// Compares a raise with the expected number (by its failure code) and, when
// given, the expected message.
::testing::AssertionResult matches(const RaiseCatcher::Raise& raise, int32_t number,
                                   const std::string* message) {
  if (!raise.raised) return ::testing::AssertionFailure() << "nothing was raised";
  // Failure codes are absolute values, so -923 and 923 expect the same raise.
  int32_t expected = number < 0 ? -number : number;
  if (raise.failure_code == expected && (message == nullptr || raise.message == *message)) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure();
  failure << "raised " << raise.failure_code << " \"" << raise.message << "\", expected " << expected;
  if (message != nullptr) failure << " \"" << *message << "\"";
  return failure;
}

}  // namespace

RaiseCatcher::RaiseCatcher() {
  ERROR__reset_module();
  ERROR_init_module_no_log_file();
  ERROR_set_traceback(0);
  // The C library updates the buffer pointer and size only on a flush or close.
  log_stream_ = open_memstream(&log_buffer_, &log_size_);
  ERROR_system_log = log_stream_;
  ERROR_set_note_handler(record_note);
  active_notes = &notes_;
}

RaiseCatcher::~RaiseCatcher() {
  // The stream is closed before the buffer is freed, because closing may still write to or move
  // it.
  ERROR__reset_module();
  active_notes = nullptr;
  if (log_stream_ != nullptr) std::fclose(log_stream_);
  std::free(log_buffer_);
}

void RaiseCatcher::record_note(const char*, int32_t, const char* format, va_list args) {
  if (active_notes == nullptr) return;
  char text[ERROR_MESSAGE_SIZE];
  std::vsnprintf(text, sizeof text, format, args);
  active_notes->emplace_back(text);
}

RaiseCatcher::Raise RaiseCatcher::run(const std::function<void()>& body) {
  jmp_buf jump;
  const int32_t handle =
      ERROR_set_escape_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&jump));
  // The first return is 0 and runs the body; a raise comes back here with a nonzero value. The
  // jump buffer lives in this frame, so a normal return cancels the handler first.
  if (setjmp(jump) != 0) return last_raise();
  body();
  ERROR_cancel_handler(handle);
  return Raise{};
}

::testing::AssertionResult RaiseCatcher::raises(const std::function<void()>& body, int32_t number) {
  return matches(run(body), number, nullptr);
}

::testing::AssertionResult RaiseCatcher::raises(const std::function<void()>& body, int32_t number,
                                                const std::string& message) {
  return matches(run(body), number, &message);
}

std::string RaiseCatcher::log() const {
  if (log_stream_ == nullptr) return {};
  // Without the flush, the pointer and size could be out of date.
  std::fflush(log_stream_);
  return std::string(log_buffer_, log_size_);
}
