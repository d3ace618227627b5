// Reading, counting and listing the source one line at a time.
#include <cstring>

#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/state/compiler_state.h"
#include "services/files/cfi_files.h"
#include "services/listing/listing.h"
#include "services/state/state.h"
#include "services/xledit/xledit.h"

namespace {

constexpr int32_t SOURCE_ERROR_INVALID_CHARACTER = 3;
constexpr int32_t SOURCE_ERROR_LINE_TOO_LONG = 108;
constexpr int32_t SOURCE_READ_BUFFER = L_SPEC;  // the longest line a text channel reads at once
constexpr int32_t SOURCE_NUMBER_COLUMNS = 8;
constexpr int32_t SOURCE_LISTING_INDENT = SOURCE_NUMBER_COLUMNS + 2;
constexpr int32_t LISTING_MODE_CODE = 2;

// Keeps the channel's reads within the buffer they land in.
void SOURCE__bound_read_length(int32_t channel) {
  int32_t read_length = 0;
  int32_t status = 0;
  fm1440_(&channel, &CFI_ITEM_READ_LENGTH, &read_length, &status);
  if (status >= 0 && read_length > SOURCE_READ_BUFFER) {
    fm1441_(&channel, &CFI_ITEM_READ_LENGTH, &SOURCE_READ_BUFFER, &status);
  }
}

// Counts the right-aligned decimal number in the columns on by one; false when the columns
// hold something else or have no room for a carry.
bool SOURCE__count_on(char* columns) {
  for (int32_t at = SOURCE_NUMBER_COLUMNS - 1; at >= 0; --at) {
    char& digit = columns[at];
    if (digit == '9') {
      digit = '0';
      continue;
    }
    if (digit == ' ') digit = '1';
    else if (digit >= '0' && digit <= '8') ++digit;
    else return false;
    return true;
  }
  return false;
}

// The line number's columns as xlis_ gives them. The lines are listed one after another, so
// the columns of the last number are counted on rather than formatted afresh.
void SOURCE__number_columns(int32_t number, char* columns) {
  static int64_t last = -1;  // the number the columns hold, -1 before the first
  static char text[SOURCE_NUMBER_COLUMNS];
  if (last < 0 || number != last + 1 || !SOURCE__count_on(text)) xlis_(&number, text);
  last = number;
  std::memcpy(columns, text, SOURCE_NUMBER_COLUMNS);
}

void SOURCE__list_line(const COMPILER_line_buffer& line) {
  char listed[SOURCE_LISTING_INDENT + SOURCE_LINE_MAXIMUM];
  SOURCE__number_columns(compiler_state.line_count, listed);
  listed[SOURCE_NUMBER_COLUMNS] = ' ';
  listed[SOURCE_NUMBER_COLUMNS + 1] = ' ';
  std::memcpy(listed + SOURCE_LISTING_INDENT, line.text, static_cast<size_t>(line.length));
  const int32_t length = line.length + SOURCE_LISTING_INDENT;
  int32_t status = 0;
  list_device_write(listed, &length, &status);
  if (status != 0) error_count_add(COMPILE_ERROR_LISTING_FAILED);
}

}  // namespace

void source_read_line() {
  COMPILER_state& state = compiler_state;
  COMPILER_line_buffer& line = state.line_buffer;
  if (state.pushback_flag == 1) {
    state.pushback_flag = 0;
    line.column = 0;
    return;
  }
  char raw[SOURCE_READ_BUFFER];
  int32_t length = 0;
  int32_t status = 0;
  SOURCE__bound_read_length(state.source_channel);
  fm1110_(&state.source_channel, &length, raw, &status);
  // A line without an end that runs on past what any text holds is an overlong line
  // too, and the last: the source is not text.
  const bool not_text = status == CFI_NOT_TEXT;
  if (status < 0 && !not_text) {
    state.source_state = SOURCE_STATE_END;
    if (status != CFI_END_OF_FILE) state.source_failure = status;
    return;
  }
  if (not_text) fm1441_(&state.source_channel, &CFI_ITEM_STICKY, &CFI_END_OF_FILE, &status);
  state.source_state = SOURCE_STATE_LINE;
  ++state.line_count;
  state.line_number = state.line_count;
  line.column = 0;
  const bool too_long = not_text || length > SOURCE_LINE_MAXIMUM;
  // A zero byte would end the line unseen wherever it stands: it is refused.
  if (too_long || std::memchr(raw, '\0', static_cast<size_t>(length)) != nullptr) {
    compile_error(too_long ? SOURCE_ERROR_LINE_TOO_LONG : SOURCE_ERROR_INVALID_CHARACTER);
    line.length = 0;
    line.text[0] = '\0';
    return;
  }
  std::memcpy(line.text, raw, static_cast<size_t>(length));
  line.length = length;
  line.text[length] = '\0';
  if (listing_mode == LISTING_MODE_FULL || listing_mode == LISTING_MODE_CODE) SOURCE__list_line(line);
}
