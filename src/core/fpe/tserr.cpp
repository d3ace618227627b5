// Error-report hooks.

#include "core/fpe/tserr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Passes messages to whichever hooks are registered, then ends the process when the severity is 2.
// Both reporting routines share one set of hooks and test severity last, so a hook sees a fatal
// message before the exit.
struct TSERR_hooks {
  TSERR_put_message_fn put_message = nullptr;
  TSERR_report_fn report = nullptr;
  TSERR_decode_fn decode = nullptr;
};

TSERR_hooks hooks;

void TSERR__end_run_when_fatal(int32_t severity) {
  if (severity == TSERR_SEVERITY_FATAL) std::exit(1);
}

}  // namespace

void TSERR_register_output_methods(TSERR_put_message_fn put_message, TSERR_report_fn report,
                                   TSERR_decode_fn decode) {
  // Replaces all three together: a null argument drops that hook's earlier registration.
  hooks = {put_message, report, decode};
}

void tserr_(const int32_t* severity, const int32_t* length, const char* text, int32_t text_length) {
  if (hooks.put_message != nullptr) {
    // Bounded by the field as well as by the counted string's room.
    const int32_t taken = std::clamp(std::min(*length, text_length), 0, L_SPEC);
    CMSG message;
    // A *length of 200 with text_length 150 gives 132; a *length of -5 gives 0.
    message.length = taken;
    std::memcpy(message.text, text, static_cast<std::size_t>(taken));
    message.text[taken] = '\0';
    // The record is local, so its address is valid only during this call.
    hooks.put_message(&message);
  }
  TSERR__end_run_when_fatal(*severity);
}

void TSERR_report_error(int32_t severity, const char* message, int32_t number, const void*) {
  const bool dealt_with = hooks.decode != nullptr && hooks.decode(number, message);
  if (!dealt_with && hooks.report != nullptr) hooks.report(message, number);
  TSERR__end_run_when_fatal(severity);
}
