// Message lines that name symbols.
#include <cstring>

#include "compiler/fixture/compiler_fixture.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"

namespace {

// Checks the message forms that name a symbol: by symbol number in parentheses, by position for
// labels, and with an argument position. Each form takes its symbol from
// compiler_state.symbol_info.number, so that field is set before every call. The table is
// initialized in SetUp() after the base fixture, and the line number 7 set there shows up in the
// messages.
class VanterSymbolsTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    symtab_init_program();
    compiler_state.line_number = 7.0;
  }
  static int32_t add(const char* name, int32_t type) {
    const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {type, 0, 0, 0, 0};
    int32_t number = 0;
    symtab_insert_program(name, attributes, &number);
    return number;
  }
};

TEST_F(VanterSymbolsTest, SymbolAndLabelFormsBlankGeneratedNames) {
  compiler_state.symbol_info.number = add("ALPHA ", 24);
  compile_error_symbol(62);
  // A generated name is replaced by six blanks, so the parentheses keep their width.
  compiler_state.symbol_info.number = add("0003EL", 28);
  compile_error_symbol(63);
  // The label form names a program symbol by its position.
  compiler_state.symbol_info.number = 1;
  compile_error_label(29);
  compiler_state.symbol_info.number = 2;
  compile_error_label(64);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Error no. 62 (ALPHA ) in line no. 7: Undefined variable.",
                         "Error no. 63 (      ) in line no. 7: Undefined label.",
                         "Error no. 29 in line no. 7 (ALPHA ): Attempt to initialize a dummy argument.",
                         "Error no. 64 in line no. 7 (      ): Attempt to redefine label.",
                     }));
  EXPECT_EQ(compiler_state.error_count, 4);
}

TEST_F(VanterSymbolsTest, ArgumentFormGivesThePositionInsideAnArgumentList) {
  compiler_state.symbol_info.number = add("0001  ", 24);  // not blanked in this form
  compiler_state.operand_stack_top = 11;
  // With the base equal to the stack top, the message has no argument part.
  compiler_state.argument_base = 11;
  compile_error_argument(70);
  // Three argument pairs below a top of 11 (pairs from index 5); the one at 7 is the second.
  compiler_state.token_record.word[TOKEN_WORD3] = 3;
  // The pairs start at 5, 7 and 9, so base 7 gives (7 - 5) / 2 + 1 = 2.
  compiler_state.argument_base = 7;
  compile_error_argument(70);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Error no. 70 0001   in line no. 7: Invalid field.",
                         "Error no. 70 0001   at argument no. 2 in line no. 7: Invalid field.",
                     }));
}

TEST_F(VanterSymbolsTest, AFailedWriteCountsError102) {
  compiler_state.symbol_info.number = add("ALPHA ", 24);
  refuse_listing();
  compile_error_symbol(62);
  // Error 62 and the 102 for the failed write. Since 62 is not fatal, the flag below comes from
  // 102.
  EXPECT_EQ(compiler_state.error_count, 2);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

}  // namespace
