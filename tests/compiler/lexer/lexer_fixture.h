// A compiler state with empty symbol tables, the object work file open on its slot, and a
// source either put straight into the line buffer or read from a file.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "compiler/fixture/compiler_fixture.h"
#include "compiler/lexer/lexer.h"
#include "compiler/symbols/symtab.h"
#include "services/files/cfi_files.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"

class LexerTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    start_files_and_symbols();
    open_work_file(COMPILER_OBJECT_SLOT, 16);
  }

  void TearDown() override {
    if (compiler_state.source_channel >= 0) {
      const int32_t keep = 0;
      int32_t status = 0;
      fm1400_(&compiler_state.source_channel, &keep, &status);
    }
    wf_stop();
    CompilerTest::TearDown();
  }

  // The line as if just read, scan column 0.
  static void set_line(const std::string& text) {
    COMPILER_line_buffer& line = compiler_state.line_buffer;
    line.length = static_cast<int32_t>(text.size());
    std::memcpy(line.text, text.data(), text.size());
    line.text[text.size()] = '\0';
    line.column = 0;
  }

  // A source file opened as the compile entry opens it.
  void open_source(const std::string& text) {
    write_file(dir_.file("prog.ves"), text);
    const CMSG name = make_spec("prog");
    const int32_t read = 1;
    int32_t channel = 0;
    fm1010_(&name, &read, &COMPILER_SOURCE_TYPE, &channel);
    ASSERT_GE(channel, 0);
    compiler_state.source_channel = channel;
  }

  static const COMPILER_token_record& token() { return compiler_state.token_record; }
  static int32_t type() { return token().word[TOKEN_TYPE]; }
  static std::string name() { return std::string(token().text, TOKEN_NAME_LENGTH); }

  static int32_t add_definition(const char* name, std::vector<int32_t> attributes) {
    int32_t number = 0;
    symtab_insert_definition(name, attributes.data(), &number);
    return number;
  }
};
