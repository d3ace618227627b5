// The run-wide shared records and their set-up.
#include "services/state/state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/error/error.h"
#include "services/state/failed_compiles.h"

int32_t sys_parameters[SYS_PARAMETER_COUNT];
int32_t fm_unit_table[FM_FILE_COUNT];
int32_t fm_slot_table[FM_SLOT_COUNT];
int32_t sys_precision_flag;
double sys_scale;
double sys_tolerances[SYS_TOLERANCE_COUNT];
int32_t listing_mode;
int32_t definitions_loaded;
int32_t list_device;

namespace {

// File numbers served from memory: intermediate code, object code and the link tables.
constexpr int32_t SYS__WORK_FILE_NUMBERS[] = {16, 21, 22, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46};

constexpr int32_t SYS__LEADING_WORD_LIMIT = 131;

}  // namespace

void vant_init() {
  std::fill(std::begin(sys_parameters), std::end(sys_parameters), 0);
  sys_parameter(SYS_PARAMETER_UNIT_BASE) = 1;
  sys_parameter(SYS_PARAMETER_BLOCK_WORDS) = 512;
  sys_init_unit_table();
  // The flag and the scale must be set before sys_set_tolerances, which derives the table from
  // them; a later change to either takes effect only when it is called again.
  sys_precision_flag = 1;
  sys_scale = 1.0;
  sys_set_tolerances();
  listing_mode = LISTING_MODE_FULL;
  definitions_loaded = 0;
  list_device = 0;
  sys_forget_failed_compiles();
}

void sys_init_unit_table() {
  std::fill(std::begin(fm_unit_table), std::end(fm_unit_table), FM_UNIT_OS_FILE);
  // Runs after the fill, which would otherwise turn these back into OS files; file number 16 lands
  // at index 15.
  for (int32_t file_number : SYS__WORK_FILE_NUMBERS) fm_unit(file_number) = FM_UNIT_WORK_FILE;
  std::fill(std::begin(fm_slot_table), std::end(fm_slot_table), FM_SLOT_CLOSED);
}

void sys_set_tolerances() {
  std::fill(std::begin(sys_tolerances), std::end(sys_tolerances), 0.0);
  sys_tolerances[0] = sys_precision_flag != 0 ? 1e-10 : 1e-4;
  // Each entry builds on the one before. With the flag set and scale 1.0: 1e-10, 1e-10, 1e-20, and
  // 1e-12 at index 7; indexes 3 to 6 stay 0.0, so they accept only equal values.
  sys_tolerances[1] = sys_tolerances[0] * sys_scale;
  sys_tolerances[2] = sys_tolerances[1] * sys_tolerances[1];
  sys_tolerances[7] = sys_tolerances[2] * 1e8;
}

void tol_equal(const double* a, const double* b, const int32_t* i, int32_t* out) {
  // The index is 0-based here, unlike the 1-based accessors.
  if (*i < 0 || *i >= SYS_TOLERANCE_COUNT)
    ERROR_internal(__FILE__, __LINE__, "tol_equal: tolerance index %d outside 0 to %d", *i,
                   SYS_TOLERANCE_COUNT - 1);
  *out = std::fabs(*a - *b) <= std::fabs(sys_tolerances[*i]) ? 1 : 0;
}

void leading_word_length(const char* text, int32_t* out, int32_t text_length) {
  // A negative field length becomes 0, so no character is read. The limit is tested before each
  // character, so the text needs no terminating zero; "AB CD" gives 2.
  const int32_t limit = std::clamp(text_length, 0, SYS__LEADING_WORD_LIMIT);
  int32_t length = 0;
  while (length < limit && text[length] != ' ') ++length;
  *out = length;
}
