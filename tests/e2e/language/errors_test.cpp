// The statements' limits and errors through real source: nesting of DO and IFTHEN, blocks
// and loops left open, calls that disagree, operands of the wrong kind or too many.
#include "e2e/language/language_fixture.h"

namespace {

// Gives `text` joined to itself `times` times; a count of zero or less gives an empty string. The
// big sources below are built from it, so their line numbers follow from these counts.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One table drives the test. A case is a whole program, and a mismatch is recorded without
// stopping the cases after it.
TEST_F(LanguageTest, LimitsAndErrorsOfTheStatements) {
  const std::string six_loops = "NUMBER/I\n" + repeated("DO/L1:, I, 1, 2\n", 6) + "L1:\n";
  const std::string deep_ifs = "NUMBER/X\n" + repeated("IFTHEN/X > 0\n", 33) + repeated("ENDIF\n", 32);
  const std::string many_blocks = "NUMBER/X\n" + repeated("IFTHEN/X > 0\nENDIF\n", 501);
  const std::string many_elseifs =
      "NUMBER/X\nIFTHEN/X > 0\n" + repeated("ELSEIF/X > 1\n", 37) + "ENDIF\n";
  const std::string many_arguments = "NUMBER/X\nCALL/'SUB'" +
                                     repeated(", X, X, X, X, X, X, X, X, X, X $\n", 2) +
                                     repeated(", X", 6) + "\n";
  const struct {
    const char* what;
    std::string source;
    // Each mark is "number@line", in the order of the listing; an empty vector means that the
    // program compiles without an error line.
    std::vector<std::string> marks;
  } cases[] = {
      {"the issue's loop ends on an IFTHEN that it opens",
       "NUMBER/I, S\nS = 0\nDO/L1:, I, 1, 10\nS = S + I\nL1: IFTHEN/S > 20\nS = 0\nENDIF\n",
       {"90@5", "90@7"}},
      {"the same loop closed after the block",
       "NUMBER/I, S\nS = 0\nDO/L1:, I, 1, 10\nS = S + I\nIFTHEN/S > 20\nS = 0\nENDIF\nL1:\n",
       {}},
      {"a sixth nested DO", six_loops, {"78@7"}},
      {"a loop that ends inside a block it opened",
       "NUMBER/I\nDO/L1:, I, 1, 2\nIFTHEN/I > 1\nL1: I = 0\nENDIF\n",
       {"90@4", "90@5"}},
      {"the label of an ENDIF does not close a loop",
       "NUMBER/I\nDO/L1:, I, 1, 2\nIFTHEN/I > 1\nL1: ENDIF\n",
       {"65@4"}},
      {"loops closed out of order",
       "NUMBER/I, J\nDO/L1:, I, 1, 2\nDO/L2:, J, 1, 2\nL1:\nL2:\n",
       {"65@5"}},
      {"an unterminated loop", "NUMBER/I\nDO/L1:, I, 1, 2\nI = 1\n", {"66@3", "63@3"}},
      {"33 nested blocks", deep_ifs, {"89@34"}},
      // Two labels a block: the 501st block passes 1000 labels, which ends the compile.
      {"501 blocks", many_blocks, {"109@1002", "109@1002"}},
      {"36 ELSEIFs", many_elseifs, {"88@39"}},
      {"ELSE without a block", "ELSE\n", {"86@1"}},
      {"two ELSEs", "NUMBER/X\nIFTHEN/X > 1\nELSE\nELSE\nENDIF\n", {"86@4"}},
      {"ELSEIF after ELSE", "NUMBER/X\nIFTHEN/X > 1\nELSE\nELSEIF/X > 2\nENDIF\n", {"86@4"}},
      {"a block left open", "NUMBER/X\nIFTHEN/X > 1\nX = 2\n", {"86@3"}},
      {"RETURN in a main program", "RETURN\n", {"77@1"}},
      {"an undefined label", "GOTO/L7:\n", {"63@1"}},
      {"a label defined twice", "L1: STOP\nL1: STOP\n", {"64@2"}},
      {"calls that disagree in number, type and size",
       "NUMBER/X, V(3), W(4)\nSTRING/S(4)\nCALL/'SUB', X\nCALL/'SUB', X, X\nCALL/'SUB', S\n"
       "CALL/'ARR', V(1..2)\nCALL/'ARR', W(1..3)\n",
       {"72@4", "74@5", "73@7"}},
      {"26 arguments", many_arguments, {"76@2"}},
      {"a label as argument", "CALL/'SUB', L1:\nL1: STOP\n", {"75@1"}},
      {"a condition as argument", "NUMBER/X\nCALL/'SUB', X > 1\n", {"80@2"}},
      {"operands of the wrong kind",
       "NUMBER/X\nSTRING/S(4)\nX = SIN/S\nS = SUBSTR/X, 1, 2\nDO/L1:, 5, 1, 2\nGOTO/X\nIFTHEN/X\n"
       "PAUSE/X\nPAUSE\nL1:\n",
       {"70@3", "70@4", "70@5", "70@6", "70@7", "70@8", "70@9"}},
      {"too many operands",
       "NUMBER/X\nX = SIN/X, 2\nX = ATAN2/1, 2, 3\nSTOP/X\nDO/L1:, X, 1, 2, 3, 4\nL1:\n",
       {"71@2", "71@3", "71@4", "70@5"}},
      {"ELSE, ENDIF and RETURN take no operands",
       "PROC/A\nIFTHEN/A > 1\nELSE/A\nENDIF/A\nRETURN/A\nENDIF\n",
       {"70@3", "70@4", "70@5"}},
      {"too few operands",
       "NUMBER/X\nX = ATAN2/1\nX = MAX/1\nX = SUBSTR/'AB', 1\n",
       {"70@2", "70@3", "70@4"}},
      {"GPA symbols written and read against their access",
       "NUMBER/X\n&UNITS = 1\nX = &BELL\n&PI = 3\n",
       {"80@2", "80@3", "80@4"}},
      {"an undefined GPA symbol", "NUMBER/X\nX = &NOSUCH\n", {"79@2"}},
      {"a read-only EDA item on the left", "NUMBER/X\nENTITY/E\n&LENGTH(E) = 1\n", {"12@3"}},
      {"a function after an operator needs parentheses", "NUMBER/X\nX = 1 + SIN/X\n", {"14@2"}},
      {"NOIMPL: undeclared names are errors", "OPTION/NOIMPL\nNUMBER/X\nX = Y\n", {"62@3"}},
      {"a loop or block opened, split or closed under a condition",
       "NUMBER/X, Y\nIF/X > 1, IFTHEN/Y > 1\nIF/X > 1, ELSEIF/Y > 1\nIF/X > 1, ELSE\n"
       "IF/X > 1, ENDIF\nIF/X > 1, DO/L1:, Y, 1, 2\nIFTHEN/X > 1, ENDIF\nELSEIF/X > 2, ELSE\n"
       "ENDIF\nL1:\n",
       {"1@2", "1@3", "1@4", "1@5", "1@6", "1@7", "1@8"}},
      {"IF without its statement",
       "NUMBER/X\nIF/X > 1\nIF/(X > 1)\nIF/X > 1, \nIF/X > 1, $\n\n",
       {"23@2", "23@3", "1@4", "1@6"}},
      {"a declaration in an executable statement, and the compile goes on",
       "NUMBER/X\nIF/X > 1, NUMBER/Q\nIFTHEN/X > 1, DATA/X, 1\nENDIF\nX = STRING\nRETURN\n",
       {"27@2", "27@3", "27@5", "77@6"}},
      {"a second statement under a condition; a keyword's missing slash elsewhere",
       "NUMBER/X\nIF/X > 1, STOP, STOP\nIF/X > 1, PRINT, X\nIFTHEN/X > 1, STOP, STOP\nENDIF\n"
       "PRINT, X\n",
       {"71@2", "71@3", "71@4", "7@6"}},
      {"a fifth operand of DO that is no step",
       "NUMBER/I\nDO/L1:, I, 1, 10,\nDO/L1:, I, 1, 10, 'A'\nDO/L1:, I, 1, 10, L1:\nL1:\n",
       {"70@2", "70@3", "70@4"}},
      {"called names that name no module file",
       "CALL/'A B'\nCALL/'" + std::string(27, 'N') + "'\nCALL/'" + std::string(30, 'N') + "'\nCALL/'" +
           std::string(26, 'N') + "'\nCALL/'A  '\n",
       {"39@1", "39@2", "39@3"}},
  };
  for (const auto& c : cases) {
    // The result code is not looked at. Each pass writes the same errors.ves again, and compile()
    // clears the listing first, so no marks carry over from the case before.
    compile("errors", c.source);
    // The whole vectors are compared, so an extra, missing, repeated or reordered error fails the
    // case. The listing is printed with the failure, as the marks alone do not show the statement.
    EXPECT_EQ(error_marks(), c.marks) << c.what << "\n" << listing();
  }
}

}  // namespace
