// Arithmetic of the code generator: array sizes and offsets, line numbers, vector lengths and
// the codes of GPA accesses.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "compiler/codegen/codegen_internal.h"

namespace {

struct CG_code_range {
  int32_t first;
  int32_t last;
};

// GPA codes whose PASS and GET take the alternative codes 244 and 245.
constexpr CG_code_range CG_alternative_codes[] = {
    {66, 66},   {90, 99},   {148, 149},   {250, 299},   {311, 400},
    {401, 599}, {603, 799}, {2000, 2499}, {2503, 2535},
};
constexpr int32_t CG_CODE_PASS_ALTERNATIVE = 244;
constexpr int32_t CG_CODE_GET_ALTERNATIVE = 245;

// GPA constants with a known integer value: (code, value).
struct CG_gpa_constant {
  int32_t code;
  int32_t value;
};
constexpr CG_gpa_constant CG_gpa_constants[] = {
    {174, 1}, {175, 2}, {176, 3}, {177, 4}, {1126, 1100}, {1127, 1200}, {1128, 1300}, {1129, 800},
};

int32_t CG__saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t array_size(int32_t n, const int32_t* dims) {
  int64_t size = 1;
  for (int32_t i = 0; i < n; ++i) size = std::clamp<int64_t>(size * dims[i], INT32_MIN, INT32_MAX);
  return CG__saturate(size);
}

int32_t array_offset(int32_t n, const int32_t* dims, const int32_t* subscripts) {
  int64_t offset = 0;
  for (int32_t i = 0; i < n; ++i) {
    offset = std::clamp<int64_t>(offset * dims[i] + (subscripts[i] - 1), INT32_MIN, INT32_MAX);
  }
  return CG__saturate(offset);
}

int32_t line_number_mod(double line) {
  // Stepped down as the listing numbers wrap at 10000; the count of steps is bounded by
  // the double's size, so the loop is replaced by the remainder it computes.
  if (std::isnan(line)) return 0;
  // A whole line number below 2^53 steps down by the integer remainder, which is fmod's
  // value for it and far cheaper.
  if (line >= 10000.0 && line < 9007199254740992.0 && line == std::trunc(line)) {
    line = static_cast<double>(static_cast<int64_t>(line) % 10000);
  } else if (line >= 10000.0) {
    line = std::fmod(line, 10000.0);
  }
  return static_cast<int32_t>(std::clamp(line, -2147483648.0, 2147483647.0));
}

bool vector_length_merge(int32_t a, int32_t b, int32_t* merged) {
  if (a <= 0 && b <= 0) {
    *merged = std::min(a, b);
    return true;
  }
  if (a <= 0) {
    *merged = b;
    return int64_t{b} <= -int64_t{a};
  }
  if (b <= 0) {
    *merged = a;
    return int64_t{a} <= -int64_t{b};
  }
  *merged = a;
  return a == b;
}

void pass_get_code(int32_t c, int32_t* code) {
  const bool alternative =
      std::any_of(std::begin(CG_alternative_codes), std::end(CG_alternative_codes),
                  [c](const CG_code_range& range) { return c >= range.first && c <= range.last; });
  if (!alternative) return;
  *code = *code == VM_CODE_PASS ? CG_CODE_PASS_ALTERNATIVE : CG_CODE_GET_ALTERNATIVE;
}

bool gpa_constant_value(int32_t c, int32_t* value) {
  const auto* hit = std::find_if(std::begin(CG_gpa_constants), std::end(CG_gpa_constants),
                                 [c](const CG_gpa_constant& constant) { return constant.code == c; });
  if (hit == std::end(CG_gpa_constants)) return false;
  *value = hit->value;
  return true;
}
