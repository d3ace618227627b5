// Counting compile errors, the plain message line, the marker line and the formatted
// listing line that all of them write.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "compiler/messages/vanter.h"
#include "compiler/messages/vanter_internal.h"
#include "compiler/state/compiler_state.h"
#include "services/listing/listing.h"
#include "services/state/state.h"

namespace {

constexpr int32_t VANTER_LINE_BUFFER = 1024;
constexpr int32_t VANTER_MARKER_LINE = 90;
// The listing shows the source after an 8-column line number and two blanks.
constexpr int32_t VANTER_MARKER_SHIFT = 8;

}  // namespace

int32_t listing_printf(const char* format, ...) {
  char line[VANTER_LINE_BUFFER];
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  const int32_t length = std::clamp<int32_t>(written, 0, VANTER_LINE_BUFFER - 1);
  int32_t status = 0;
  list_device_write(line, &length, &status);
  return status;
}

void error_count_add(int32_t number) {
  ++compiler_state.error_count;
  if (number > COMPILE_ERROR_FATAL_ABOVE) compiler_state.fatal_flag = 1;
}

int32_t VANTER__line_number() { return static_cast<int32_t>(compiler_state.line_number); }

void VANTER__count(int32_t write_status, int32_t number) {
  if (write_status != 0) error_count_add(COMPILE_ERROR_LISTING_FAILED);
  error_count_add(number);
}

void compile_error(int32_t number) {
  const int32_t shown = compile_error_number(number);
  const std::string_view text = compile_error_text(shown);
  VANTER__count(listing_printf("Error no. %d in line no. %d: %.*s", shown, VANTER__line_number(),
                               static_cast<int>(text.size()), text.data()),
                number);
}

void syntax_error_at(int32_t column, int32_t number) {
  if (listing_mode != LISTING_MODE_ERRORS_ONLY) {
    // Callers point a few columns before the scan column; the marker stays on the line.
    const int32_t marker = std::clamp(column + VANTER_MARKER_SHIFT, 0, VANTER_MARKER_LINE - 1);
    char line[VANTER_MARKER_LINE];
    std::memset(line, ' ', sizeof line);
    line[marker] = '*';
    const int32_t length = marker + 1;
    int32_t status = 0;
    list_device_write(line, &length, &status);
    if (status != 0) error_count_add(COMPILE_ERROR_LISTING_FAILED);
  }
  compile_error(number);
}
