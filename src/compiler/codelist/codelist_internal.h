// The listing line shared by the code listings: the compiler's 80-column line buffer.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t CODELIST_LINE_COLUMNS = 80;

class CODELIST_line {
 public:
  CODELIST_line() { clear(); }
  void clear();
  // Text placed from a 1-based column, cut at the line's end.
  void put(int32_t column, std::string_view text);
  // A value's six lowest octal digits (two's complement for a negative value).
  void put_octal(int32_t column, int32_t value);
  // Writes the line without its trailing blanks and clears it; true when written.
  bool write();

 private:
  char text_[CODELIST_LINE_COLUMNS];
};
