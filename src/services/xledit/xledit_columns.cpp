// Numbers in fixed columns: xlis_ and xlic_ right-align an integer, xlrs_ a real through the
// formatted edit.
#include <cmath>
#include <cstring>

#include "services/xledit/xledit.h"

namespace {

// Right-aligns the decimal digits of value (with "-" before them) in `columns` blanks.
void XLEDIT__right_align(int64_t value, char* bytes, int32_t columns) {
  std::memset(bytes, ' ', static_cast<size_t>(columns));
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int32_t column = columns;
  do {
    bytes[--column] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && column > 0);
  if (value < 0 && column > 0) bytes[--column] = '-';
}

CMSG XLEDIT__format_text(const char* text) {
  CMSG format{};
  format.length = static_cast<int32_t>(std::strlen(text));
  std::memcpy(format.text, text, static_cast<size_t>(format.length));
  return format;
}

}  // namespace

void xlis_(const int32_t* value, char* bytes) {
  if (*value > 99999999 || *value < -9999999) std::memset(bytes, '*', 8);
  else XLEDIT__right_align(*value, bytes, 8);
}

void xlrs_(const double* value, const int32_t* decimals, char* bytes) {
  static const CMSG real_format = XLEDIT__format_text("%8m%-8.*f");
  static const CMSG integer_format = XLEDIT__format_text("%8m%-8i");
  CMSG result{};
  const double x = *value;
  // NaN fails both comparisons and takes the real path, which prints asterisks for it.
  if (!(x <= 9999999.0 && x >= -999999.0)) {
    const int32_t one = 1;
    xledit_(&result, &real_format, &one, &x);
  } else if (*decimals != 0) {
    xledit_(&result, &real_format, decimals, &x);
  } else {
    const int32_t nearest = static_cast<int32_t>(std::lround(x));
    xledit_(&result, &integer_format, &nearest);
  }
  std::memset(bytes, ' ', 8);
  std::memcpy(bytes, result.text, static_cast<size_t>(result.length < 8 ? result.length : 8));
}

void xlic_(const int32_t* value, char* bytes, int32_t field_length) {
  char columns[6];
  if (*value < -32767) std::memcpy(columns, "-32768", 6);
  else if (*value > 999999) std::memset(columns, '*', 6);  // more than six columns
  else XLEDIT__right_align(*value, columns, 6);
  std::memcpy(bytes, columns,
              static_cast<size_t>(field_length < 6 ? (field_length < 0 ? 0 : field_length) : 6));
}
