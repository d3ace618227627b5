// Console output hooks: routines a program with a window of its own may install
// to receive listing lines, messages and formatted output. Without them the
// defaults write to the console.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/cmsg/cmsg_record.h"

using UI_message_fn = void (*)(int32_t kind, const CMSG* message);
using UI_list_flush_fn = void (*)();
using UI_list_write_fn = int32_t (*)(int32_t length, const char* text);
using UI_aux_fn = void (*)();
using UI_aux_int_fn = void (*)(int32_t value);
using UI_printf_fn = void (*)(const char* format, va_list args);

// The default hooks: the flush does nothing; the write puts length characters
// and a line end on standard output and returns 0.
void UI_default_flush();
int32_t UI_default_write_line(int32_t length, const char* text);

// With a list-write routine, *status becomes its result; without one *status
// is left as it was.
void UI_write_list_line(const int32_t* length, const char* text, int32_t* status);
void UI_flush_list();
// Without a message routine: the message's text (at most 132 characters) and a
// line end on the error stream.
void UI_write_message(int32_t kind, const CMSG* message);
// Without a formatted-output routine: vprintf to standard output.
void UI_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void UI_call_aux_method();
void UI_call_aux_int_method(const int32_t* n);

// Each replaces its hooks; a null routine installs none.
void UI_set_message_method(UI_message_fn routine);
void UI_set_list_methods(UI_list_flush_fn flush, UI_list_write_fn write);
void UI_set_aux_methods(UI_aux_fn first, UI_aux_int_fn second);
void UI_set_printf_method(UI_printf_fn routine);

// Test support: puts back the hooks the process starts with.
void UI__reset_methods();
