// The real formatter behind the F, G and R letters. Digits are cut, not rounded: only a tenth
// of half a unit of the last digit is added, enough to absorb the binary representation error.
#include <cmath>
#include <cstring>

#include "services/xledit/xledit.h"

namespace {

constexpr double XLEDIT__SMALLEST_NORMAL = 2.2250738585072014e-308;
constexpr int32_t XLEDIT__MAX_PRECISION = 15;
// A scale beyond the widest output only adds digits that the margin would drop.
constexpr int32_t XLEDIT__MAX_SCALE = L_SPEC;

// Sign, "0." with up to MAX_PRECISION zeros, up to MAX_PRECISION + MAX_SCALE + 10 digits, the
// point and the exponent: well inside this.
char xledit__real_text[512];

// 10 to the power -k for the rounding term, k >= 1.
double XLEDIT__tenth_power(int32_t k) {
  static constexpr double table[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                     1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                     1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};
  constexpr int32_t count = sizeof table / sizeof table[0];
  return k < count ? table[k] : std::pow(10.0, -k);
}

// Brings x into [1, 10) and returns the power of ten taken out; 0 and subnormal values stay.
int32_t XLEDIT__normalise(double* x) {
  int32_t e = 0;
  if (*x > XLEDIT__SMALLEST_NORMAL) {
    while (*x < 0.000001) {
      *x *= 1000000.0;
      e -= 6;
    }
    while (*x < 1.0) {
      *x *= 10.0;
      e -= 1;
    }
  }
  while (*x >= 1000000.0) {
    *x *= 0.000001;
    e += 6;
  }
  while (*x >= 10.0) {
    *x *= 0.1;
    e += 1;
  }
  return e;
}

}  // namespace

const char* xledit__format_real(double x, int32_t precision, int32_t mode, int32_t scale) {
  int32_t p = precision < 0 ? 7 : precision > XLEDIT__MAX_PRECISION ? XLEDIT__MAX_PRECISION : precision;
  char* out = xledit__real_text;

  // Infinities never normalise and NaN has no digits: show a field of asterisks instead.
  if (!std::isfinite(x)) {
    std::memset(out, '*', p + 2);
    out[p + 2] = '\0';
    return xledit__real_text;
  }

  if (x < 0) {
    *out++ = '-';
    x = -x;
  }
  bool exponent_form;
  if (x > 100000000.0) exponent_form = true;
  else if (mode == XLEDIT_REAL_EXPONENT) exponent_form = true;
  else if (mode == XLEDIT_REAL_FIXED) exponent_form = false;
  else exponent_form = x != 0.0 && (x > 100000.0 || x < 0.1);

  int32_t e = XLEDIT__normalise(&x);
  int32_t q = e;
  if (exponent_form) {
    q = scale < -XLEDIT__MAX_SCALE  ? -XLEDIT__MAX_SCALE
        : scale > XLEDIT__MAX_SCALE ? XLEDIT__MAX_SCALE
                                    : scale;
    e -= q;
  }
  if (-(q + 1) > p) q = -(p + 1);
  int32_t n = p + q + 1;

  x += 5.0 * XLEDIT__tenth_power(n + 1);
  if (x >= 10.0) {
    x = 1.0;
    e += 1;
    if (!exponent_form) {
      q += 1;
      n += 1;
    }
  }

  if (q < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int32_t i = 0; i < -(q + 1); ++i) *out++ = '0';
  }
  for (int32_t i = 0; i < n; ++i) {
    int digit = static_cast<int>(x);
    if (digit > 9) digit = 9;
    *out++ = static_cast<char>('0' + digit);
    x = (x - digit) * 10.0;
    if (i == q) *out++ = '.';
  }

  if (exponent_form) {
    *out++ = 'E';
    *out++ = e < 0 ? '-' : '+';
    int32_t magnitude = e < 0 ? -e : e;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100 % 10);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  }
  *out = '\0';
  return xledit__real_text;
}
