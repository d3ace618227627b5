// The message table and the numbers shown for internal conditions.
#include <algorithm>
#include <array>
#include <utility>

#include "compiler/messages/vanter.h"

namespace {

// Turns error numbers into the numbers and texts a user sees. An internal condition is first
// mapped by compile_error_number onto a number the table holds, and compile_error_text then looks
// that number up. The two steps are separate: the lookup does no mapping, so a caller holding an
// internal number has to map it first. The table is constant and its ascending order is checked at
// compile time, so the lookup can use a binary search without any set-up at run time.
struct VANTER_message {
  int32_t number;
  std::string_view text;
};

// Entries must stay in ascending order of number, and a new one goes in its numeric place, not at
// the end. The numbers have gaps, such as 2, 6 and 52, so a number is not an index. The array size
// must change with the entries: too many do not compile, and too few leave trailing entries
// numbered 0, which fail the order check. Texts beginning with a newline and a tab start on an
// indented line of their own.
constexpr std::array<VANTER_message, 85> compile_message_table{{
    {1, "Syntax error."},
    {3, "Invalid character."},
    {4, "More than 6 characters used in an EDA, GPA, or GPA constant."},
    {5, "Missing quote on a string literal."},
    {7, "Missing slash after function name."},
    {8, "Missing colon after label."},
    {9, "Value exceeds the maximum limit, 2147483647."},
    {10, "Value exceeds the minimum limit, -2147483648."},
    {11, "Unbalanced parentheses in an arithmetic expression."},
    {12, "Function on left of equal sign, but no part of a subscript expression."},
    {13, "Illegal function after equal sign."},
    {14, "Illegal function in arithmetic expression."},
    {15, "Expression on left of equal sign."},
    {16, "Adjacent operands (missing operator)."},
    {17, "Adjacent operators (missing operand)."},
    {18, "Attempt to subscript a non-array variable."},
    {19, "An illegal operator after \"..\"."},
    {20, "Illegal use of \"..\"."},
    {21, "Invalid delimiter between fields."},
    {22, "Missing variable name."},
    {23, "Missing delimiter (comma)."},
    {24, "Missing dimension."},
    {25, "Attempt to re-declare a variable name."},
    {26, "Attempt to dimension a dummy string variable."},
    {27, "Declaration or DATA statement after first executable statement."},
    {28, "Illegal variable type."},
    {29, "Attempt to initialize a dummy argument."},
    {30, "String longer than dimension of string variable."},
    {31, "Too many data items."},
    {32, "Missing data item."},
    {33, "Negative array subrange."},
    {34, "This function does not support variable array subrange operators."},
    {35, "Missing subprogram name."},
    {36, "Too many characters in subprogram name."},
    {37, "Variable name repeated in PROC statement."},
    {38, "Attempt to enclose subrange in non-subscripted parentheses."},
    {39, "Invalid submodule name."},
    {40, "Attempt to divide by zero."},
    {50, "Subscript out of bounds."},
    {51, "Missing subscript."},
    {53, "Attempt to assign a value to a non-variable."},
    {54, "Array dimensions do not match."},
    {55, "Illegal use of entity array."},
    {56, "Illegal use of exponentiation."},
    {57, "Illegal use of multiplication."},
    {58, "Illegal use of division."},
    {59, "Illegal use of addition or concatenation."},
    {60, "Illegal use of subtraction."},
    {61, "Illegal use of negation."},
    {62, "Undefined variable."},
    {63, "Undefined label."},
    {64, "Attempt to redefine label."},
    {65, "DO-loop terminator out of order."},
    {66, "Unterminated DO-loop."},
    {70, "Invalid field."},
    {71, "Too many fields."},
    {72,
     "\n\tNumber of arguments does not agree with a number of arguments in previous call "
     "to the same subprogram."},
    {73,
     "\n\tArray has a different dimension from that of a previous call to the same "
     "subprogram."},
    {74,
     "\n\tArgument has a different type from that of a previous call to the same "
     "subprogram."},
    {75, "Illegal argument."},
    {76, "Too many arguments."},
    {77, "RETURN appears in the main program."},
    {78, "DO-loop nested to more than five levels."},
    {79, "Undefined GPA symbol."},
    {80,
     "\n\tIllegal access of GPA symbol. For example, trying to set a RO (read only) GPA "
     "symbol."},
    {81, "Attempt to subrange non-numerics."},
    {82, "Too few subscripts in array reference."},
    {83, "Subrange out of bounds."},
    {84, "Invalid relational operator."},
    {85, "Attempts to evaluate non-boolean with boolean operators."},
    {86, "Unmatched ELSE, ELSEIF, or ENDIF."},
    {87, "Too many IFTHEN statements."},
    {88, "Too many ELSEIFs in IFTHEN statement."},
    {89, "IFTHEN statements nested too deeply."},
    {90, "IFTHEN/DO nesting conflict."},
    {100, "Missing continuation line."},
    {101, "Data area overflow."},
    {104, "Statement too complex."},
    {105, "Too many symbols in program."},
    {106, "Program too large."},
    {107, "PROC statement not first statement of program."},
    {108, "Statement contains more than 80 characters."},
    {109, "More than 1000 statement labels."},
    {110, "Illegal access of EDA symbol."},
    {111,
     "\n\tProgram too complex; VELT could not handle the space requirements of the call "
     "statements in this program."},
}};

constexpr bool VANTER__sorted() {
  // Starts at 1 because each entry is compared with the one before it.
  for (size_t i = 1; i < compile_message_table.size(); ++i) {
    // Equal neighbours fail as well, so a number cannot have two texts.
    if (compile_message_table[i - 1].number >= compile_message_table[i].number) return false;
  }
  return true;
}
static_assert(VANTER__sorted(), "the message table is searched by binary search");

// Both numbers need an entry in the table, or the mapped condition would be shown without a text:
// 104 reads "Statement too complex." and 111 is the message about the space for call statements.
constexpr int32_t VANTER_INTERNAL_SHOWN = 104;
constexpr int32_t VANTER_CALL_SPACE_SHOWN = 111;

}  // namespace

int32_t compile_error_number(int32_t number) {
  // Ordinary numbers pass through unchanged, whether or not the table has a text for them.
  if (number < COMPILE_ERROR_INTERNAL_FIRST) return number;
  // Every internal condition but one collapses onto 104, so the internal number cannot be
  // recovered from the result.
  return number == COMPILE_ERROR_CALL_SPACE ? VANTER_CALL_SPACE_SHOWN : VANTER_INTERNAL_SHOWN;
}

std::string_view compile_error_text(int32_t shown) {
  // Finds the first entry whose number is not below the one asked for, which is the match or the
  // next higher entry.
  const auto found =
      std::lower_bound(compile_message_table.begin(), compile_message_table.end(), shown,
                       [](const VANTER_message& entry, int32_t number) { return entry.number < number; });
  // The end test comes first because a number above 111 leaves nothing to dereference. For 52 the
  // search stops at 53, the numbers differ, and the result is an empty view.
  if (found == compile_message_table.end() || found->number != shown) return {};
  return found->text;
}
