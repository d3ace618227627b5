// Run-wide shared state of one vant run: the system parameters, which file numbers are work
// files, the slot table, the tolerances of constant folding, the listing mode, the
// definitions-loaded flag and the listing device kind. vant_init sets all of it once, before
// the slot file manager, the compiler, the linker or the listing device read it.
//
// The tables keep the 1-based numbering of their users: parameter k, file number k and slot k
// live at index k - 1; sys_parameter, fm_unit and fm_slot take the 1-based number.
#pragma once

#include <cstdint>

inline constexpr int32_t SYS_PARAMETER_COUNT = 64;
inline constexpr int32_t SYS_PARAMETER_UNIT_BASE = 1;    // parameter holding the logical unit base
inline constexpr int32_t SYS_PARAMETER_BLOCK_WORDS = 5;  // parameter holding the block size in words
inline constexpr int32_t SYS_TOLERANCE_COUNT = 8;

inline constexpr int32_t FM_FILE_COUNT = 64;
inline constexpr int32_t FM_SLOT_COUNT = 30;
inline constexpr int32_t FM_UNIT_OS_FILE = -1;   // file named by the variable "KORA_%02d_FILE"
inline constexpr int32_t FM_UNIT_WORK_FILE = 0;  // in-memory work file
inline constexpr int32_t FM_SLOT_CLOSED = -1;

// The work files that the compiler and then the linker of a run use, by slot and by file
// number (the unit base plus the offset): the code being built (the compiler's object work
// file, the linker's image) and the table beside it (the compiler's intermediate code, the
// linker's module table).
inline constexpr int32_t FM_CODE_SLOT = 4;
inline constexpr int32_t FM_CODE_OFFSET = 15;
inline constexpr int32_t FM_TABLE_SLOT = 1;
inline constexpr int32_t FM_TABLE_OFFSET = 36;

inline constexpr int32_t LISTING_MODE_FULL = 1;
inline constexpr int32_t LISTING_MODE_ERRORS_ONLY = 3;

extern int32_t sys_parameters[SYS_PARAMETER_COUNT];
extern int32_t fm_unit_table[FM_FILE_COUNT];
extern int32_t fm_slot_table[FM_SLOT_COUNT];
extern int32_t sys_precision_flag;  // non-zero: tolerance 1e-10, zero: 1e-4
extern double sys_scale;
extern double sys_tolerances[SYS_TOLERANCE_COUNT];
extern int32_t listing_mode;
extern int32_t definitions_loaded;  // set by the compiler once the definitions are loaded
extern int32_t list_device;         // listing device kind, 0 before one is chosen

inline int32_t& sys_parameter(int32_t k) { return sys_parameters[k - 1]; }
inline int32_t& fm_unit(int32_t file_number) { return fm_unit_table[file_number - 1]; }
inline int32_t& fm_slot(int32_t slot) { return fm_slot_table[slot - 1]; }

void vant_init();
void sys_init_unit_table();
void sys_set_tolerances();
// out = 1 when |a - b| <= |sys_tolerances[i]|, else 0.
void tol_equal(const double* a, const double* b, const int32_t* i, int32_t* out);
// out = characters before the first blank among the first 131 of the field (all of those
// looked at when none is blank).
void leading_word_length(const char* text, int32_t* out, int32_t text_length);
