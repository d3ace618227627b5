// Every kind of statement, function, operator, EDA and GPA symbol of the language, each in
// a small program compiled against the language's own definitions file: the listing with
// the code of every statement, and the compiled module's bytes, against golden files
// (golden/NAME.txt; VELT_UPDATE_GOLDEN=1 rewrites them).
#include <cstdio>
#include <filesystem>

#include "e2e/language/language_fixture.h"

namespace {

namespace fs = std::filesystem;

// Compiles a table of small programs with the code listing on and compares the listing, followed
// by a hex dump of the compiled module, with a golden text. The golden file is found from the
// program's name and from __FILE__, so the source tree must still be where it was at build time.
// In update mode the same text is first written to that file and then read back.
std::string golden_path(const std::string& name) {
  return (fs::path(__FILE__).parent_path() / "golden" / (name + ".txt")).string();
}

// The module's bytes, 16 to a line, in hexadecimal.
std::string hex_dump(const std::string& bytes) {
  std::string text;
  char cell[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast, a byte such as 80 hex would be widened to ffffff80 where char is signed,
    // and the cell would cut it to fff.
    std::snprintf(cell, sizeof cell, "%02x", static_cast<unsigned char>(bytes[i]));
    text += cell;
    // A line ends after 16 bytes or at the last byte. Both are one condition, so exactly 16 bytes
    // give one newline, not two. For 18 bytes the newlines follow bytes 15 and 17, counted from 0;
    // no bytes give an empty text.
    text += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
  }
  return text;
}

// The name serves for the source file, the module read back and the golden file, so it must be
// unique in the table.
struct Program {
  const char* name;
  const char* source;
};

const Program kPrograms[] = {
    {"do_loop",
     "NUMBER/I, S, K\n"
     "DO/L1:, I, 1, 10\n"
     "DO/L1:, K, I, 10, 2\n"
     "S = S + I * K\n"
     "L1:\n"},
    {"ifthen",
     "NUMBER/X, Y\n"
     "IFTHEN/X > 1\n"
     "Y = 1\n"
     "ELSEIF/X == 1\n"
     "Y = 2\n"
     "ELSEIF/X < 0\n"
     "Y = 3\n"
     "ELSE\n"
     "Y = 4\n"
     "ENDIF\n"},
    {"if_goto_stop",
     "NUMBER/X\n"
     "IF/X <> 1, GOTO/L9:\n"
     "IF/X >= 2, X = 0\n"
     "L9: STOP\n"},
    {"call",
     "NUMBER/X, V(3)\n"
     "STRING/S(8), T(2, 8)\n"
     "ENTITY/E\n"
     "CALL/'PART', X, V, S, T, E, 2.5, V(1..2)\n"
     "CALL/'PART', X, V, S, T, E, 1, V(2..3)\n"
     "CALL/'NOARGS'\n"},
    {"proc_return",
     "PROC/A, B, C\n"
     "NUMBER/A, B(3)\n"
     "STRING/C(10)\n"
     "A = B(2)\n"
     "RETURN\n"},
    {"numeric_functions",
     "NUMBER/X, Y\n"
     "X = SIN/Y\n"
     "X = (COS/Y) + (TAN/Y) * (ASIN/Y) - (ACOS/Y) / (ATAN/Y)\n"
     "X = (ATAN2/Y, 1) + (SQRT/Y) + (ABS/Y) + (EXP/Y) + (LOG/Y)\n"
     "X = (LOG10/Y) + (INT/Y) + (NINT/Y) + (MOD/Y, 3) + (SIGN/Y)\n"
     "X = (MAX/1, Y, 3) - (MIN/Y, 2)\n"},
    {"string_functions",
     "NUMBER/N\n"
     "STRING/S(20), T(20)\n"
     "N = (LEN/S) + (VAL/'12') + (INDEX/S, 'A') + (STRCMP/S, T)\n"
     "T = SUBSTR/S, 2, 3\n"
     "T = (STR/N) + (UPPER/S)\n"},
    {"vector_functions",
     "NUMBER/V(3), W(3), M(12), A(5)\n"
     "ENTITY/E, ES(3)\n"
     "STRING/SS(2, 4)\n"
     "V = POINT/1, 2, 3\n"
     "W = CROSS/V, (POINT/0, 0, 1)\n"
     "W = UNIT/W\n"
     "M = TRANSL/1, 0, 0\n"
     "E = LINE/V, W\n"
     "A = FILL/0\n"
     "SS = SFILL/'AB'\n"
     "ES = NULLS\n"},
    {"eda",
     "NUMBER/X, P(3)\n"
     "STRING/S(10)\n"
     "ENTITY/E\n"
     "X = &LENGTH(E)\n"
     "S = &KIND(E)\n"
     "&LAYER(E) = &LAYER(E) + 1\n"
     "&LABEL(E) = 'A' + &LABEL(E)\n"
     "&START(E) = P\n"
     "P = &START(E)\n"},
    {"gpa",
     "NUMBER/X, W(4), G(2)\n"
     "STRING/S(10)\n"
     "ENTITY/E\n"
     "X = &UNITS + &SCALE\n"
     "&SCALE = 2\n"
     "&BELL = 1\n"
     "E = &LASTE\n"
     "&CURENT = &CURENT\n"
     "&PICKED = E\n"
     "S = &USER + &TITLE\n"
     "&TITLE = S\n"
     "&MSG = 'HELLO'\n"
     "W = &WINDOW\n"
     "&WINDOW = W\n"
     "&GRID = G\n"
     "X = &PI + &XAXIS + &YAXIS + &ZAXIS + &WAXIS\n"
     "X = &TPOINT + &TLINE + &TARC + &TTEXT\n"
     "W(1..3) = &ORIGIN\n"
     "PRINT/&NOENT, &NONE\n"},
    {"print_pause",
     "NUMBER/X, V(3)\n"
     "STRING/S(4)\n"
     "ENTITY/E\n"
     "PRINT/'X IS', X, S, E, X + 1\n"
     "PRINT/V, V(1..2), (POINT/1, 2, 3)\n"
     "PRINT\n"
     "PAUSE/'READY?'\n"},
    {"operators",
     "OPTION/NOIMPL\n"
     "NUMBER/X, Y\n"
     "IF/NOT X > 1 AND Y < 2 OR X == Y, X = 1\n"},
};

TEST_F(LanguageTest, EveryStatementCompilesIntoItsCode) {
  // The presence of the variable is what counts: a value of 0 rewrites the files as well.
  const bool update = std::getenv("VELT_UPDATE_GOLDEN") != nullptr;
  for (const Program& program : kPrograms) {
    const int32_t result = compile(program.name, program.source, true);
    EXPECT_EQ(result, 0) << program.name << "\n" << listing();
    // compile writes the source under a relative name, and the module is read from the current
    // directory in the same way.
    const std::string actual = listing() + "\n" + hex_dump(read_file(std::string(program.name) + ".vei"));
    // The comparison below then reads back what was just written, so it proves nothing in an
    // update run. A change in the golden files has to be judged from their diff.
    if (update) write_file(golden_path(program.name), actual);
    EXPECT_EQ(actual, read_file(golden_path(program.name))) << program.name;
  }
}

}  // namespace
