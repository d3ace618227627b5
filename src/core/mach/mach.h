// Machine description: the machine the system runs on (its name and code,
// sizes and alignments, stack direction, checking level, memory sizes, user
// and program names), the table of the 16 machine representations whose files
// the system may meet, and the converters that turn data in place from one
// representation to another under the process-wide current conversion.
#pragma once

#include <cstdint>

// ---- Representations -----------------------------------------------------
inline constexpr int32_t MACH_BIG_ENDIAN = 0;
inline constexpr int32_t MACH_LITTLE_ENDIAN = 1;

inline constexpr int32_t MACH_FLOAT_IEEE = 0;
inline constexpr int32_t MACH_FLOAT_VAX = 1;  // F for floats, D for doubles
inline constexpr int32_t MACH_FLOAT_IBM = 2;  // hexadecimal

inline constexpr int32_t MACH_CHARSET_ASCII = 0;
inline constexpr int32_t MACH_CHARSET_EBCDIC = 1;

struct MACH_representation {
  int32_t byte_order;
  int32_t float_format;
  int32_t double_format;
  int32_t character_set;
};

constexpr bool operator==(const MACH_representation& a, const MACH_representation& b) {
  return a.byte_order == b.byte_order && a.float_format == b.float_format &&
         a.double_format == b.double_format && a.character_set == b.character_set;
}

struct MACH_representation_entry {
  MACH_representation representation;
  const char* tag;  // 4-character family tag
};

inline constexpr int32_t MACH_REPRESENTATION_COUNT = 16;
inline constexpr int32_t MACH__local_machine = 15;
inline constexpr int32_t MACH_UNIVERSAL_REPRESENTATION = 4;  // used by the file layer

// Files record a representation by its index into this table.
inline constexpr MACH_representation_entry MACH_representations[MACH_REPRESENTATION_COUNT] = {
    {{0, 0, 0, 0}, "    "}, {{0, 0, 0, 0}, "UNX "}, {{1, 1, 1, 0}, "DEC "}, {{0, 0, 0, 0}, "UNX "},
    {{0, 0, 0, 0}, "UNX "}, {{0, 0, 0, 0}, "UNX "}, {{0, 0, 0, 0}, "UNX "}, {{1, 0, 0, 0}, "ULT "},
    {{0, 0, 0, 0}, "UNX "}, {{0, 2, 2, 0}, "DG  "}, {{0, 2, 2, 1}, "IBM "}, {{0, 0, 0, 0}, "UNX "},
    {{1, 0, 0, 0}, "ULT "}, {{1, 0, 0, 0}, "ULT "}, {{1, 0, 0, 0}, "ULT "}, {{1, 0, 0, 0}, "ULT "},
};

// ---- Machine description -------------------------------------------------
inline constexpr const char* MACH_machine_name = "x86-64/Linux";
// The machine code that the environment file's #if blocks compare with.
inline constexpr const char* MACH_OS = "x64lnx";

struct MACH_type_info {
  int32_t alignment;
  int32_t size;
};

inline constexpr int32_t MACH_TYPE_INFO_COUNT = 12;
inline constexpr MACH_type_info MACH_type_information[MACH_TYPE_INFO_COUNT] = {
    {1, 1}, {1, 1}, {2, 2}, {4, 4}, {4, 4}, {4, 4}, {8, 8}, {1, 1}, {2, 8}, {4, 4}, {0, 0}, {0, 0},
};

constexpr int32_t MACH__largest_alignment() {
  int32_t largest = 0;
  for (const MACH_type_info& info : MACH_type_information) {
    if (info.alignment > largest) largest = info.alignment;
  }
  return largest;
}

inline constexpr int32_t MACH_max_alignment = MACH__largest_alignment();
inline constexpr int32_t MACH_struct_alignment = 1;
inline constexpr int32_t MACH_union_alignment = 1;
inline constexpr int32_t MACH_stack_grows_up = 0;

// Read-only views of the module's state. The stack base is an estimate set
// by MACH_init_module; the checking level is 0, 1 or 2 (0 until set).
extern const uintptr_t& MACH__stack_base;
extern const int32_t& MACH__checking_level;

inline constexpr int32_t MACH_USERNAME_MAX = 64;
inline constexpr int32_t MACH_PROGRAM_NAME_MAX = 128;
inline constexpr int32_t MACH_ALLOCATION_SIZE = 65536;

// ---- Module ----------------------------------------------------------------
// Acts on its first call only: sets the stack base estimate and makes the
// current conversion the local representation to itself.
void MACH_init_module();
// Same as MACH_init_module.
void MACH_convert_dummy();

// Sets the checking level from the process environment (not the environment
// file) when the variable's value is exactly "0", "1" or "2"; else leaves it.
void MACH_set_checking_from_env(const char* variable);

int32_t MACH_ask_local_machine();
// The login name, fetched on the first call and cut to MACH_USERNAME_MAX.
const char* MACH_ask_username();
// "*** Program name not known ***" until set.
const char* MACH_ask_program_name();
// Keeps at most MACH_PROGRAM_NAME_MAX characters.
void MACH_set_program_name(const char* name);

int32_t MACH_ask_page_size();
int32_t MACH_ask_allocation_size();
uint64_t MACH_ask_physical_memory();
// Total and available swap bytes; the flag is set to 0.
void MACH_ask_swap_details(uint64_t* total, uint64_t* available, char* flag);

// ---- Current conversion ----------------------------------------------------
// Copies both records in; true when they differ in any field.
bool MACH_set_conversion(const MACH_representation& source, const MACH_representation& target);
void MACH_get_conversion(MACH_representation* source, MACH_representation* target);

// ---- Converters (in place, under the current conversion) ------------------
// Item converters; the items need no alignment.
void MACH_convert_char(void* byte);
void MACH_convert_string(char* text);  // up to the terminating zero
void MACH_convert_int(void* item);     // 4 bytes
void MACH_convert_short(void* item);   // 2 bytes
void MACH_convert_float(void* item);   // 4 bytes
void MACH_convert_double(void* item);  // 8 bytes

// Array converters share one shape so that callers can pass any of them as a
// converter routine. Each returns the number of items converted: the count,
// or 0 when the current conversion leaves such items as they are.
using MACH_converter = int32_t (*)(int32_t count, void* buffer);
int32_t MACH_convert_chars(int32_t count, void* buffer);
int32_t MACH_convert_ints(int32_t count, void* buffer);
int32_t MACH_convert_shorts(int32_t count, void* buffer);
int32_t MACH_convert_floats(int32_t count, void* buffer);
int32_t MACH_convert_doubles(int32_t count, void* buffer);

// The character tables (inverse permutations of 0 to 255).
extern const unsigned char MACH_ascii_to_ebcdic[256];
extern const unsigned char MACH_ebcdic_to_ascii[256];
