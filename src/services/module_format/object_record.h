// Object records: what the compiler's passes 1 to 3 append to its object work file and
// what the compiled module carries word for word, for the linker to read back. Each
// record is a kind word and its body.
//
// Code records lay out the code area in order; every one advances the program counter by
// the code words given here. Data records lay out the data area in order from the data
// base; the "value" kinds (22, 24, 29) allocate nothing and fill words allocated before.
#pragma once

#include <cstdint>

// ---- Code records: kind, body -> code words ---------------------------------------------
inline constexpr int32_t OBJECT_CODE_WORD = 1;          // value -> 1: opcode, count, operand
inline constexpr int32_t OBJECT_CODE_LABEL = 2;         // label number -> 2: its address
inline constexpr int32_t OBJECT_CODE_DATA_ADDRESS = 3;  // data offset -> 2: its address
inline constexpr int32_t OBJECT_CODE_CALL = 4;          // call-table entry -> 4: code, data
inline constexpr int32_t OBJECT_CODE_CONSTANT = 5;      // one double -> 2
inline constexpr int32_t OBJECT_CODE_ARGUMENT = 6;      // 2k + 1 -> 2: dummy argument k,
                                                        // data word 2k + 1 of the PROC block

// ---- Data records: kind, body -> data words -----------------------------------------------
inline constexpr int32_t OBJECT_DATA_NUMBER = 21;            // none -> 2 (0.0)
inline constexpr int32_t OBJECT_DATA_NUMBER_VALUE = 22;      // a, double -> 0
inline constexpr int32_t OBJECT_DATA_NUM_ARRAY = 23;         // n -> 2n
inline constexpr int32_t OBJECT_DATA_NUM_ARRAY_VALUES = 24;  // a, n, n doubles -> 0
inline constexpr int32_t OBJECT_DATA_ENTITY = 25;            // none -> 1
inline constexpr int32_t OBJECT_DATA_ENT_ARRAY = 26;         // n -> n
inline constexpr int32_t OBJECT_DATA_STRING = 27;            // len -> 2 + (len + 3) / 4
inline constexpr int32_t OBJECT_DATA_LITERAL = 28;           // len, text -> 2 + (len + 3) / 4
inline constexpr int32_t OBJECT_DATA_STRING_VALUE = 29;      // a, len, text -> 0
inline constexpr int32_t OBJECT_DATA_SPACE = 30;             // n -> n zeros
inline constexpr int32_t OBJECT_DATA_STR_ARRAY = 31;         // n, len -> n strings
inline constexpr int32_t OBJECT_DATA_VECTOR = 32;            // n -> 2n + 1

inline constexpr int32_t OBJECT_END = 10;  // the last record
