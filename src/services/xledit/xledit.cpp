// The %-language interpreter: walks the format, takes one address per "*" and per letter, and
// writes the items into the output under the margin.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/clock/clock.h"
#include "services/xledit/xledit.h"

namespace {

// Where the next character goes and what may still be written.
struct XLEDIT__output {
  CMSG* message;
  int32_t position;
  int32_t margin;
};

struct XLEDIT__item {
  bool right_justify = false;
  char fill = ' ';
  int32_t width = 0;
  int32_t precision = 0;
};

void XLEDIT__put(XLEDIT__output* out, char c, int32_t count) {
  int32_t room = out->margin - out->position;
  if (count > room) count = room;
  for (int32_t i = 0; i < count; ++i) out->message->text[out->position++] = c;
}

void XLEDIT__put_text(XLEDIT__output* out, const char* text, int32_t length) {
  int32_t room = out->margin - out->position;
  if (length > room) length = room;
  if (length <= 0) return;
  std::memcpy(out->message->text + out->position, text, static_cast<size_t>(length));
  out->position += length;
}

// One item's text, justified in its width with the item's fill character.
void XLEDIT__emit(XLEDIT__output* out, const XLEDIT__item& item, const char* text, int32_t length) {
  if (length < 0) length = 0;
  int32_t padding = item.width - length;
  if (item.right_justify) XLEDIT__put(out, item.fill, padding);
  XLEDIT__put_text(out, text, length);
  if (!item.right_justify) XLEDIT__put(out, item.fill, padding);
}

// Sign and digits of value in the given base; 64 bits so that the most negative int32 and
// the L pair have a magnitude.
int32_t XLEDIT__integer_text(char* buffer, int64_t value, int32_t base) {
  static constexpr char digits[] = "0123456789ABCDEF";
  char reversed[24];
  int32_t count = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    reversed[count++] = digits[magnitude % static_cast<uint64_t>(base)];
    magnitude /= static_cast<uint64_t>(base);
  } while (magnitude != 0);
  int32_t length = 0;
  if (value < 0) buffer[length++] = '-';
  while (count > 0) buffer[length++] = reversed[--count];
  return length;
}

int32_t XLEDIT__bounded_cstring_length(const char* text, int32_t precision) {
  return static_cast<int32_t>(precision > 0 ? strnlen(text, static_cast<size_t>(precision))
                                            : std::strlen(text));
}

int32_t XLEDIT__min(int32_t a, int32_t b) { return a < b ? a : b; }

// Digits or "*" (the next argument, which may be negative); digits saturate instead of
// overflowing.
int32_t XLEDIT__read_number(const char* format, int32_t* index, int32_t end, va_list* arguments) {
  if (*index < end && format[*index] == '*') {
    ++*index;
    return *va_arg(*arguments, const int32_t*);
  }
  int32_t value = 0;
  while (*index < end && format[*index] >= '0' && format[*index] <= '9') {
    int32_t digit = format[*index] - '0';
    value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
    ++*index;
  }
  return value;
}

// Text of a date or time letter: -1 now, -2 blanks, -3 asterisks; cut to the precision cap.
void XLEDIT__emit_date(XLEDIT__output* out, const XLEDIT__item& item, int32_t value, bool is_time,
                       int32_t style_flag, int32_t cap) {
  char buffer[XLEDIT_DATE_BUFFER];
  if (value == -2 || value == -3) {
    std::memset(buffer, value == -2 ? ' ' : '*', 10);
    buffer[10] = '\0';
  } else {
    if (value == -1) {
      int32_t day = 0, time = 0;
      CLOCK_ask_day_time(&day, &time);
      value = is_time ? time : day;
    }
    if (is_time) xledit__format_time(buffer, value, style_flag);
    else xledit__format_date(buffer, value, style_flag);
  }
  int32_t limit = item.precision > 0 && item.precision < cap ? item.precision : cap;
  XLEDIT__emit(out, item, buffer, XLEDIT__bounded_cstring_length(buffer, limit));
}

// What lives across the items of one call.
struct XLEDIT__state {
  XLEDIT__output out;
  int32_t start_length;  // the output's length when the call began (the Z letter)
  int32_t pending_offset;
  int32_t repeat_index;  // format index after the last "(", -1 before one
  int32_t repeat_count;
  int32_t index;  // next format character
};

// Flags, width and precision after a "%"; false when the format ends before the letter.
bool XLEDIT__parse_item(const char* f, int32_t end, int32_t* i, va_list* arguments, XLEDIT__item* item) {
  if (*i < end && f[*i] == '-') {
    item->right_justify = true;
    ++*i;
  }
  if (*i < end && f[*i] == '#') ++*i;
  if (*i < end && f[*i] == '0') {
    item->fill = '0';
    ++*i;
  }
  item->width = XLEDIT__read_number(f, i, end, arguments);
  if (item->width < 0) item->width = 0;
  if (*i < end && f[*i] == '.') {
    ++*i;
    item->precision = XLEDIT__read_number(f, i, end, arguments);
  }
  return *i < end;
}

void XLEDIT__emit_integer(XLEDIT__output* out, const XLEDIT__item& item, int64_t value, int32_t base) {
  char digits[32];
  XLEDIT__emit(out, item, digits, XLEDIT__integer_text(digits, value, base));
}

void XLEDIT__emit_real(XLEDIT__state* s, XLEDIT__item item, char letter, double value) {
  const int32_t mode = letter == 'F'   ? XLEDIT_REAL_FIXED
                       : letter == 'G' ? XLEDIT_REAL_GENERAL
                                       : XLEDIT_REAL_EXPONENT;
  const int32_t scale = letter == 'R' ? s->pending_offset : 0;
  const char* real = xledit__format_real(value, item.precision == 0 ? 6 : item.precision, mode, scale);
  if (!std::isfinite(value)) item.fill = '*';  // the whole field shows that there are no digits
  XLEDIT__emit(&s->out, item, real, static_cast<int32_t>(std::strlen(real)));
  s->pending_offset = 0;
}

char XLEDIT__upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One item's letter, in either case, taking its argument when it has one; a character that is
// no letter of the language, "%" among them, stands for itself.
void XLEDIT__apply_letter(XLEDIT__state* s, const XLEDIT__item& item, char letter, va_list* arguments) {
  XLEDIT__output* out = &s->out;
  switch (XLEDIT__upper(letter)) {
    case 'A': {
      const char* bytes = va_arg(*arguments, const char*);
      XLEDIT__emit(out, item, bytes + s->pending_offset, item.precision);
      s->pending_offset = 0;
      break;
    }
    case 'C': {
      const CMSG* message = va_arg(*arguments, const CMSG*);
      int32_t length = CMSG_bounded_length(*message) - s->pending_offset;
      if (item.precision > 0) length = XLEDIT__min(length, item.precision);
      XLEDIT__emit(out, item, message->text + XLEDIT__min(s->pending_offset, L_SPEC), length);
      s->pending_offset = 0;
      break;
    }
    case 'S': {
      const char* string = va_arg(*arguments, const char*);
      XLEDIT__emit(out, item, string, XLEDIT__bounded_cstring_length(string, item.precision));
      break;
    }
    case 'N': {
      const char* bytes = va_arg(*arguments, const char*) + s->pending_offset;
      const int32_t limit = item.precision > 0 ? item.precision : L_SPEC;
      int32_t length = 0;
      while (length < limit && bytes[length] != ' ') ++length;
      XLEDIT__emit(out, item, bytes, length);
      s->pending_offset = 0;
      break;
    }
    case 'I':
    case 'J':
    case 'U': XLEDIT__emit_integer(out, item, *va_arg(*arguments, const int32_t*), 10); break;
    case 'H': XLEDIT__emit_integer(out, item, *va_arg(*arguments, const int32_t*), 16); break;
    case 'O': XLEDIT__emit_integer(out, item, *va_arg(*arguments, const int32_t*), 8); break;
    case 'L': {
      const int32_t* pair = va_arg(*arguments, const int32_t*);
      XLEDIT__emit_integer(out, item, int64_t{pair[0]} * 65536 + pair[1], 10);
      break;
    }
    case 'F':
    case 'G':
    case 'R':
      XLEDIT__emit_real(s, item, XLEDIT__upper(letter), *va_arg(*arguments, const double*));
      break;
    case 'D': XLEDIT__emit_date(out, item, *va_arg(*arguments, const int32_t*), false, 0, 9); break;
    case 'Y': XLEDIT__emit_date(out, item, *va_arg(*arguments, const int32_t*), false, 1, 8); break;
    case 'T': XLEDIT__emit_date(out, item, *va_arg(*arguments, const int32_t*), true, 0, 8); break;
    case 'W': XLEDIT__emit_date(out, item, *va_arg(*arguments, const int32_t*), true, 1, 5); break;
    case 'P': s->pending_offset = item.width; break;
    case 'Q': XLEDIT__put(out, '\'', 1); break;
    case 'X': XLEDIT__put(out, ' ', item.width - out->position); break;
    case 'M':
      if (item.width > 0) out->margin = XLEDIT__min(item.width, L_SPEC);
      break;
    case 'Z': out->position = s->start_length; break;
    case '(':
      s->repeat_index = s->index;
      s->repeat_count = item.width;
      break;
    case ')':
      if (--s->repeat_count > 0 && s->repeat_index >= 0) s->index = s->repeat_index;
      break;
    default: XLEDIT__put(out, letter, 1); break;
  }
}

}  // namespace

void xledit__format(CMSG* output, const CMSG* format, va_list arguments_in) {
  va_list arguments;
  va_copy(arguments, arguments_in);
  XLEDIT__state s{{output, 0, L_SPEC}, CMSG_bounded_length(*output), 0, -1, 0, 0};
  const char* f = format->text;
  const int32_t end = CMSG_bounded_length(*format);
  while (s.index < end) {
    // Text up to the next item is copied as one run.
    const void* percent = std::memchr(f + s.index, '%', static_cast<size_t>(end - s.index));
    const int32_t run_end =
        percent != nullptr ? static_cast<int32_t>(static_cast<const char*>(percent) - f) : end;
    XLEDIT__put_text(&s.out, f + s.index, run_end - s.index);
    s.index = run_end;
    if (s.index++ >= end) break;
    XLEDIT__item item;
    if (!XLEDIT__parse_item(f, end, &s.index, &arguments, &item)) break;  // ends inside an item
    const char letter = f[s.index++];
    XLEDIT__apply_letter(&s, item, letter, &arguments);
  }
  va_end(arguments);
  output->length = s.out.position;
}

void xledit_(CMSG* output, const CMSG* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  xledit__format(output, format, arguments);
  va_end(arguments);
}
