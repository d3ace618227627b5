// A compiler state with empty symbol tables, the object work file open on its slot, and a
// source either put straight into the line buffer or read from a file.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "compiler/fixture/compiler_fixture.h"
#include "compiler/lexer/lexer.h"
#include "compiler/symbols/symtab.h"
#include "services/cfi/cfi_files.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"
#include "support/files.h"

class LexerTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    wf_stop();
    FM__reset_module();
    symtab_init_definitions();
    symtab_init_program();
    const int32_t file_number = 16;
    const int32_t mode = FM_MODE_UPDATE;
    int32_t result = 0;
    fm_ftn_open(&COMPILER_OBJECT_SLOT, &file_number, " ", &mode, &result, 1);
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

  // The words written to the object file so far.
  static std::vector<int32_t> object_words() {
    FM_position end{};
    fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &end);
    const int32_t count = end.block * 512 + end.word;
    std::vector<int32_t> words(static_cast<size_t>(count));
    const FM_position start{0, 0};
    fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &start);
    if (count > 0) fm_ftn_read_words(&COMPILER_OBJECT_SLOT, &count, words.data());
    return words;
  }

  static int32_t add_definition(const char* name, std::vector<int32_t> attributes) {
    int32_t number = 0;
    symtab_insert_definition(name, attributes.data(), &number);
    return number;
  }
};
