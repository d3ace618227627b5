// Floating-point set-up and the report of floating-point exceptions by the mode
// chosen from KORA_CONTINUE_ON_FPE.

#include "core/fpe/fpe.h"

#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/error/error.h"
#include "core/fpe/tserr.h"

namespace {

// Only the first reports write a note, and only the first of these a log line.
constexpr int32_t reports_noted = 9;
constexpr int32_t reports_logged = 199;
constexpr int32_t report_count_limit = 200;

// Error number of a floating-point error (the signal's number).
constexpr int32_t floating_point_error = 8;

struct KOFPE_state {
  bool mode_read = false;
  int32_t mode = KOFPE_MODE_NOTE;
  int32_t remembered_mode = KOFPE_MODE_IGNORE;
  int32_t report_count = 0;
};

KOFPE_state state;

// The mode from KORA_CONTINUE_ON_FPE when it is exactly one digit 1 to 4, else 2.
int32_t KOFPE__mode_from_environment() {
  const char* value = std::getenv("KORA_CONTINUE_ON_FPE");
  if (value != nullptr && value[0] >= '1' && value[0] <= '4' && value[1] == '\0') {
    return value[0] - '0';
  }
  return KOFPE_MODE_NOTE;
}

}  // namespace

void fpinit_() {
  // The default environment clears the flags and masks every exception, the
  // denormal operand included: no floating-point operation ever traps.
  std::fesetenv(FE_DFL_ENV);
  if (!state.mode_read) {
    state.mode_read = true;
    state.mode = KOFPE__mode_from_environment();
  }
}

void KOFPE_message(const char* text) {
  if (state.report_count < report_count_limit) ++state.report_count;
  switch (state.mode) {
    case KOFPE_MODE_NOTE:
      if (state.report_count <= reports_noted) ERROR_note(__FILE__, __LINE__, "%s", text);
      if (state.report_count <= reports_logged) lprintf(">>> FPE error: %s\n", text);
      break;
    case KOFPE_MODE_NOTE_AND_HOOKS:
      ERROR_note(__FILE__, __LINE__, "%s", text);
      TSERR_report_error(1, text, 1);
      break;
    case KOFPE_MODE_FATAL:
      if (ERROR_signal_handler_fn handler = ERROR_ask_signal_handler()) {
        handler(floating_point_error);
      }
      ERROR_raise(__FILE__, __LINE__, floating_point_error, "%s", text);
    default: break;
  }
}

void fpe_message_(const CMSG* text) {
  char message[L_SPEC + 1];
  const int32_t length = CMSG_bounded_length(*text);
  std::memcpy(message, text->text, static_cast<std::size_t>(length));
  message[length] = '\0';
  KOFPE_message(message);
}

int32_t KOFPE_force_note_flag(int32_t mode) { return std::exchange(state.mode, mode); }

void KOFPE_disable_fpe_errors() {
  if (state.mode == KOFPE_MODE_IGNORE) return;
  state.remembered_mode = state.mode;
  state.mode = KOFPE_MODE_IGNORE;
}

void KOFPE_enable_fpe_errors() {
  if (state.mode != KOFPE_MODE_IGNORE) return;
  state.mode = state.remembered_mode;
  state.remembered_mode = KOFPE_MODE_IGNORE;
}

double int_overflow_to_zero_(const double* value) { return *value; }

void double_nan_to_zero_() {}

void KOFPE__reset_module() { state = KOFPE_state{}; }
