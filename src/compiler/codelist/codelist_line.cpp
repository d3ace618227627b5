// The listing line of the code listings.
#include <algorithm>
#include <cstdio>

#include "compiler/codelist/codelist_internal.h"
#include "services/listing/listing.h"

void CODELIST_line::clear() { std::fill(std::begin(text_), std::end(text_), ' '); }

void CODELIST_line::put(int32_t column, std::string_view text) {
  if (column < 1 || column > CODELIST_LINE_COLUMNS) return;
  // Column 80 leaves room for one character; longer text is cut, not wrapped, and a column outside
  // 1 to 80 writes nothing.
  const size_t room = static_cast<size_t>(CODELIST_LINE_COLUMNS - column + 1);
  std::copy_n(text.data(), std::min(room, text.size()), text_ + column - 1);
}

void CODELIST_line::put_octal(int32_t column, int32_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06o", static_cast<uint32_t>(value) & 0777777u);
  put(column, digits);
}

bool CODELIST_line::write() {
  // A blank line trims to length 0 and still goes to the device. The buffer is cleared even after
  // a failed write, so the next line starts blank.
  int32_t length = CODELIST_LINE_COLUMNS;
  while (length > 0 && text_[length - 1] == ' ') --length;
  int32_t status = 0;
  list_device_write(text_, &length, &status);
  clear();
  return status == 0;
}
