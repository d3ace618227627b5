// A compiler state for the statement parser: the object and intermediate work files open, a
// small language of definitions entries, and the statement's instructions read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer_fixture.h"
#include "compiler/parser/parser.h"
#include "services/state/state.h"

class ParserTest : public LexerTest {
 protected:
  void SetUp() override {
    LexerTest::SetUp();
    IC__reset_state();
    const int32_t file_number = sys_parameter(SYS_PARAMETER_UNIT_BASE) + COMPILER_INTERMEDIATE_OFFSET;
    const int32_t mode = FM_MODE_UPDATE;
    int32_t result = 0;
    fm_ftn_open(&COMPILER_INTERMEDIATE_SLOT, &file_number, " ", &mode, &result, 1);
    compiler_state.line_number = 7.0;
    define_language();
  }

  void TearDown() override {
    IC__reset_state();
    LexerTest::TearDown();
  }

  // Keywords of every kind the parser tells apart, operators spelled as names, EDA and GPA
  // symbols, and the program's arrays.
  static void define_language() {
    add_definition("CALL  ", {6, 197, 1, 0, 0});
    add_definition("DO    ", {-7, 198, 1, 0, 0});
    add_definition("IF    ", {-8, 179, 1, 0, 0});
    add_definition("NUMBER", {SYM_TYPE_DECLARATION, 200, 1, 0, 0});
    add_definition("PRINT ", {5, 300, 1, 0, 0});  // a plain keyword
    add_definition("STOP  ", {6, 310, 1, 0, 0});
    add_definition("MOVE  ", {7, 330, 1, 0, 0});  // its arguments are addresses
    add_definition("PI    ", {0, 320, 1, 5, 6});
    add_definition("VSUM  ", {-9, 400, 1, 0, 0});  // call-like
    add_definition("AND   ", {SYM_TYPE_OPERATOR, 5, 1, 0, 0});
    add_definition("BAD   ", {SYM_TYPE_OPERATOR, 2, 1, 0, 0});
    add_definition("PNT   ", {SYM_TYPE_EDA, 5000, SYM_CLASS_EDA_GPA, 0, 0});
    add_definition("CUR   ", {SYM_TYPE_EDA, 150, SYM_CLASS_EDA_GPA, 0, 0});
    add_definition("GPV   ", {SYM_TYPE_GPA, 77, SYM_CLASS_EDA_GPA, 2 | (3 << 8), 3});
    add_program("M     ", {SYM_TYPE_NUM_ARRAY, 10, 3, 4, 0});
    add_program("S     ", {SYM_TYPE_STR_ARRAY, 40, 5, 10, 0});
    add_program("DS    ", {SYM_TYPE_STR_ARRAY, -2, 5, 10, 0});  // a dummy argument
  }

  static int32_t add_program(const char* name, std::vector<int32_t> attributes) {
    int32_t number = 0;
    symtab_insert_program(name, attributes.data(), &number);
    return number;
  }

  // Parses one statement and returns its instructions, as parse_text describes them.
  static std::string parse(const std::string& text) {
    set_line(text);
    statement_parse();
    return statement_text();
  }

  // Words of the intermediate file from its start up to the write position.
  static std::vector<int32_t> file_words() { return slot_words(COMPILER_INTERMEDIATE_SLOT); }

  // The current statement's instructions, blank-separated, each as its words joined by ":"
  // without trailing zeros; symbol numbers as the symbols' names, a constant as its value and
  // a call name as the name in quotes: "24:A 18:64 24:B 13:61:1 1".
  static std::string statement_text() {
    const std::vector<int32_t> words = file_words();
    const COMPILER_position start = ic_statement_start();
    std::string text;
    for (size_t at = static_cast<size_t>(start.block * 512 + start.word); at + 5 <= words.size();
         at += 5) {
      const int32_t* instruction = &words[at];
      if (!text.empty()) text += ' ';
      text += instruction_text(instruction);
      if (instruction[0] == IC_OP_CALL_NAME) {
        const int32_t length = words[at + 5];
        text += ":'" +
                std::string(reinterpret_cast<const char*>(&words[at + 6]), static_cast<size_t>(length)) +
                "'";
        at += 1 + static_cast<size_t>((length + 3) / 4);
      }
    }
    return text;
  }

  // The last listing line that reports an error, and the column of the marker line before it.
  static std::string last_error() {
    for (auto line = lines().rbegin(); line != lines().rend(); ++line) {
      if (line->rfind("Error no.", 0) == 0) return *line;
    }
    return "";
  }
  static int32_t marker_column() {
    for (auto line = lines().rbegin(); line != lines().rend(); ++line) {
      const size_t star = line->find('*');
      if (line->rfind("Error no.", 0) != 0 && star != std::string::npos)
        return static_cast<int32_t>(star) - 8;
    }
    return -100;
  }

 private:
  static bool names_symbol(int32_t opcode) {
    return (opcode >= 22 && opcode <= 29 && opcode != IC_OP_CONSTANT && opcode != 26) || opcode == 33 ||
           opcode == 0 || (opcode >= 4 && opcode <= 7) || opcode == 15 || (opcode >= -6 && opcode <= -4);
  }

  static std::string instruction_text(const int32_t* words) {
    int32_t used = 5;
    while (used > 1 && words[used - 1] == 0) --used;
    std::string text = std::to_string(words[0]);
    if (words[0] == IC_OP_CONSTANT) {
      double value = 0.0;
      std::memcpy(&value, &words[1], sizeof value);
      char number[32];
      std::snprintf(number, sizeof number, "%g", value);
      return text + ":" + number;
    }
    for (int32_t i = 1; i < used; ++i) {
      text += ':';
      if (i == 1 && names_symbol(words[0])) text += symbol_name(words[1]);
      else text += std::to_string(words[i]);
    }
    return text;
  }

  static std::string symbol_name(int32_t number) {
    char name[SYM_NAME_BYTES] = {};
    int32_t link = 0;
    int32_t attributes[SYM_ATTRIBUTE_COUNT];
    symtab_read_entry(number, name, &link, attributes);
    std::string text(name, SYM_NAME_LENGTH);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};
