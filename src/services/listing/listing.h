// The listing device of a vant run: every listing line (the driver's separators and
// summaries, the compiler's and the linker's lines) goes to the console, a named file,
// a print file printed when the device closes, or nowhere.
//
// By-reference family: every argument by pointer, the status last; blank-padded text
// fields carry their length as the trailing argument.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/cmsg/cmsg_record.h"
#include "services/cmsg/cmsg.h"
#include "services/xledit/xledit.h"

// Device kinds.
inline constexpr int32_t LIST_KIND_CONSOLE = 0;
inline constexpr int32_t LIST_KIND_PRINTER = 1;
inline constexpr int32_t LIST_KIND_REMOTE = 2;
inline constexpr int32_t LIST_KIND_FILE = 4;
inline constexpr int32_t LIST_KIND_CONSOLE_PRINTER = 5;
inline constexpr int32_t LIST_KIND_CONSOLE_FILE = 8;
inline constexpr int32_t LIST_KIND_NONE = 9;  // also "closed"
inline constexpr int32_t LIST_KIND_LOG = 11;

// Device states.
inline constexpr int32_t LIST_STATE_CLOSED = 0;
inline constexpr int32_t LIST_STATE_OPEN = 1;
inline constexpr int32_t LIST_STATE_FAILED = 2;  // nothing more is written

// Open-mode indexes of list_device_select: create new, create or replace, append, and
// create new falling back to append when the file exists.
inline constexpr int32_t LIST_MODE_NEW = 1;
inline constexpr int32_t LIST_MODE_REPLACE = 2;
inline constexpr int32_t LIST_MODE_APPEND = 3;
inline constexpr int32_t LIST_MODE_NEW_OR_APPEND = 4;

// Statuses of list_device_open.
inline constexpr int32_t LIST_OPEN_STARTED = 1;
inline constexpr int32_t LIST_OPEN_PRINT_FILE_FAILED = 2;

// A listing line is written in at most two pieces of this many characters.
inline constexpr int32_t LIST_PIECE_LENGTH = L_SPEC;
inline constexpr int32_t LIST_PIECE_COUNT = 2;
// Length of the blank-padded name fields of the driver's wrappers.
inline constexpr int32_t LIST_NAME_FIELD = L_SPEC;

// What the named file of the device is to the console kind of the driver.
inline constexpr int32_t LIST_CONSOLE_NONE = 0;        // not the console's
inline constexpr int32_t LIST_CONSOLE_COLLECTING = 1;  // collects the listing to type at the end
// Its write failed: what it held was typed, later lines go straight to standard output.
inline constexpr int32_t LIST_CONSOLE_DIRECT = 2;

// The device record. Its kind is the run-wide word `list_device` of
// services/state/state.h, which vant_init clears.
struct LIST_device {
  int32_t open_mode;     // file-layer access of the device's file, 0 when none
  int32_t channel;       // -1 when none
  CMSG device_name;      // name of the listing file
  int32_t state;         // LIST_STATE_*
  CMSG default_name;     // print file of the printer kinds; empty: the default printer
  int32_t open_failure;  // file-layer status of the last failed print-file open, else 0
  int32_t console_file;  // LIST_CONSOLE_*
};
extern LIST_device list_device_record;

// Closes the current device and makes kind current; status 0 or a negative file-layer
// status (the device then stays closed).
void list_device_select(const int32_t* kind, const CMSG* name, const int32_t* mode_index,
                        int32_t* status);
// Starts the listing: LIST_OPEN_STARTED (also when already open), or
// LIST_OPEN_PRINT_FILE_FAILED.
void list_device_open(int32_t* status);
// One line; status 0 when written, 1 when the device is not open or the write failed.
void list_device_write(const char* text, const int32_t* length, int32_t* status);
// list_device_write of a text; returns its status.
int32_t LIST_write_text(std::string_view text);
// One line formatted by xledit_ from format and its by-reference arguments (those the
// format does not use are ignored), written with LIST_write_text; returns its status.
template <typename... Arguments>
int32_t LIST_write_formatted(const char* format, const Arguments*... arguments) {
  CMSG counted_format;
  CMSG_convert_c_to_cmsg(format, &counted_format);
  CMSG line{};  // xledit_ reads the length it starts from
  xledit_(&line, &counted_format, arguments...);
  return LIST_write_text({line.text, static_cast<size_t>(CMSG_bounded_length(line))});
}
// With the null device, which lists nothing, a line about the run (a program that
// failed) is reported as the device reports its own failures; otherwise nothing.
void LIST_report_unlisted(std::string_view line);
// Ends the listing; a named file stays open until the next selection.
void list_device_close();
// True when the listing file name (as the named-file kinds open it) and the file input,
// read under its type, are one file.
bool LIST_is_same_file(const CMSG* listing, const CMSG* input, int32_t input_type);

// The driver's wrappers: kind and name field as the switches deliver them. For the
// console kind the listing is collected in a new temporary file, whose name is written
// into the name field, and typed to standard output by vant_close_listing.
void vant_open_listing(const int32_t* kind, char* name, int32_t* status, int32_t name_length);
void vant_close_listing(const int32_t* kind, const char* name, int32_t* status, int32_t name_length);

// Reports of the listing routines: koerr reports only a negative status; koerr_text
// reports the message and the status's text. Both go to the report hooks and, as no
// program registers any, to the error stream too.
void koerr(const char* message, const int32_t* status, int32_t message_length);
void koerr_text(const char* message, const int32_t* status, int32_t message_length);
// A negative status of closing the device's file, reported as koerr would, with the
// status text on a line that names the file; a print that failed is told with why and
// where the listing was kept.
void LIST__report_close_error(int32_t status, const CMSG* file);

// One list-directed record on standard output: a blank, then the text; a length of 0
// writes an empty line.
void vant_write_console_record(const char* text, int32_t length);
// One listing line typed on standard output as the console kind types its listing.
void LIST__type_line(const char* text, int32_t length);
// Types the collected listing file spec on standard output and deletes it.
void LIST__type_collected(const CMSG* spec);

// Tests: the device back to closed, kind 0, no channel (an open channel is not closed).
void LIST__reset_device();
