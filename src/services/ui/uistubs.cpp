// Console output hooks and their console defaults.
#include "services/ui/uistubs.h"

#include <cstdio>

namespace {

// Routes listing lines, flushes, messages and formatted text through one process-wide set of
// function pointers, which the setters replace and the output calls consult each time. A null
// message or formatted-output pointer falls back to the console, whereas a null list or auxiliary
// pointer makes the call do nothing.
struct UI_methods {
  UI_message_fn message = nullptr;
  UI_list_flush_fn list_flush = UI_default_flush;
  UI_list_write_fn list_write = UI_default_write_line;
  UI_aux_fn aux = nullptr;
  UI_aux_int_fn aux_int = nullptr;
  UI_printf_fn formatted = nullptr;
};

UI_methods methods;

}  // namespace

void UI_default_flush() {}

int32_t UI_default_write_line(int32_t length, const char* text) {
  // A negative precision would print up to a zero byte the text may not have.
  std::printf("%.*s\n", length < 0 ? 0 : length, text);
  return 0;
}

void UI_write_list_line(const int32_t* length, const char* text, int32_t* status) {
  if (methods.list_write != nullptr) *status = methods.list_write(*length, text);
}

void UI_flush_list() {
  if (methods.list_flush != nullptr) methods.list_flush();
}

void UI_write_message(int32_t kind, const CMSG* message) {
  if (methods.message != nullptr) {
    methods.message(kind, message);
    return;
  }
  std::fprintf(stderr, "%.*s\n", CMSG_bounded_length(*message), message->text);
}

void UI_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (methods.formatted != nullptr) {
    methods.formatted(format, args);
  } else {
    std::vprintf(format, args);
  }
  // Must run after either branch; the routine called may have consumed args, so it cannot be read
  // again here.
  va_end(args);
}

void UI_call_aux_method() {
  if (methods.aux != nullptr) methods.aux();
}

void UI_call_aux_int_method(const int32_t* n) {
  if (methods.aux_int != nullptr) methods.aux_int(*n);
}

void UI_set_message_method(UI_message_fn routine) { methods.message = routine; }

// A null write routine drops listing lines and leaves the caller's status untouched; to get
// console output back, pass UI_default_flush and UI_default_write_line.
void UI_set_list_methods(UI_list_flush_fn flush, UI_list_write_fn write) {
  methods.list_flush = flush;
  methods.list_write = write;
}

void UI_set_aux_methods(UI_aux_fn first, UI_aux_int_fn second) {
  methods.aux = first;
  methods.aux_int = second;
}

void UI_set_printf_method(UI_printf_fn routine) { methods.formatted = routine; }

void UI__reset_methods() { methods = UI_methods{}; }
