// The operator-precedence table: the action for an incoming token (row) against the code of
// the top stack entry (column). Inline, since the parser looks it up for every operator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t PARSE_TABLE_SIZE = 21;
using PARSE_table_row = std::array<int8_t, PARSE_TABLE_SIZE>;

// Rows: 1 end, 2 ",", 3 ")", 4 EDA symbol, 5-7 keywords of types 5-7 (and -9 to -7),
// 8 "**", 9 "*", 10 "/", 11 "+", 12 "-", 13 "=", 14 "(", 15 keyword of type 0, 16 "..",
// 17 type -2, 18 relation, 19-21 types -4 to -6. Columns follow the same order from code 4
// (EDA), with 12 a subscript entry, 13 a negation and 14 the bottom entry.
inline constexpr std::array<PARSE_table_row, PARSE_TABLE_SIZE> PARSE_precedence_table{{
    {6, 10, 10, 10, 5, 5, 5, 5, 5, 5, 14, 14, 5, 12, 10, 5, 24, 5, 5, 5, 5},
    {6, 9, 9, 9, 5, 5, 5, 5, 5, 13, 8, 20, 5, 13, 9, 5, 24, 5, 5, 5, 5},
    {6, 10, 13, 13, 5, 5, 5, 5, 5, 5, 11, 21, 5, 14, 10, 5, 24, 5, 5, 5, 5},
    {13, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 25, 3, 22, 24, 3, 3, 3, 3},
    {13, 19, 19, 19, 17, 17, 17, 17, 17, 3, 3, 13, 13, 3, 19, 22, 24, 13, 13, 13, 13},
    {13, 19, 19, 19, 17, 17, 17, 17, 17, 16, 13, 13, 13, 3, 19, 22, 24, 13, 13, 13, 13},
    {13, 19, 19, 19, 17, 17, 17, 17, 17, 16, 13, 13, 13, 3, 19, 22, 24, 13, 13, 13, 13},
    {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 18, 1, 1, 24, 1, 1, 1, 1},
    {6, 1, 1, 1, 5, 5, 5, 1, 1, 1, 1, 1, 5, 18, 1, 1, 24, 1, 1, 1, 1},
    {6, 1, 1, 1, 5, 5, 5, 1, 1, 1, 1, 1, 5, 18, 1, 1, 24, 1, 1, 1, 1},
    {6, 2, 2, 2, 5, 5, 5, 5, 5, 2, 2, 2, 5, 18, 2, 1, 24, 2, 2, 2, 2},
    {6, 2, 2, 2, 5, 5, 5, 5, 5, 2, 2, 2, 5, 15, 2, 1, 24, 2, 2, 2, 2},
    {10, 15, 15, 15, 13, 13, 13, 13, 13, 13, 7, 7, 13, 7, 15, 13, 24, 1, 13, 13, 13},
    {3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 13, 4, 4, 24, 4, 4, 4, 4},
    {13, 19, 19, 19, 17, 17, 17, 17, 17, 3, 3, 13, 13, 3, 19, 22, 24, 13, 13, 13, 13},
    {1, 1, 1, 22, 5, 5, 5, 5, 5, 13, 26, 1, 5, 23, 22, 22, 24, 13, 13, 13, 13},
    {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24},
    {6, 13, 1, 13, 5, 5, 5, 5, 5, 13, 1, 1, 5, 13, 13, 13, 24, 13, 1, 1, 1},
    {13, 13, 3, 13, 13, 13, 13, 13, 13, 13, 3, 13, 13, 13, 13, 13, 24, 13, 13, 3, 3},
    {6, 13, 1, 13, 5, 5, 5, 5, 5, 13, 1, 1, 5, 13, 13, 13, 24, 5, 5, 5, 5},
    {6, 13, 1, 13, 5, 5, 5, 5, 5, 13, 1, 1, 5, 13, 13, 13, 24, 5, 5, 5, 5},
}};

// Codes 0 to -6 count up from place 15; the codes -7 to -9 take the places of 7 to 5, which
// are `shift` below their own.
inline int32_t PARSE__negative_place(int32_t value, int32_t shift) {
  if (value >= -6) return 15 - value;
  if (value >= -9) return value + shift;
  return 0;
}

inline int32_t PARSE__within_table(int32_t place) {
  return place >= 1 && place <= PARSE_TABLE_SIZE ? place : 0;
}

// Row of an incoming token type and column of a stack code, 1 to 21; 0 when there is none.
inline int32_t PARSE__row(int32_t type) {
  return PARSE__within_table(type > 0 ? type : PARSE__negative_place(type, 14));
}

inline int32_t PARSE__column(int32_t code) {
  return PARSE__within_table(code > 0 ? code - 3 : PARSE__negative_place(code, 11));
}

inline int32_t PARSE__action(int32_t row, int32_t column) {
  return PARSE_precedence_table[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}
