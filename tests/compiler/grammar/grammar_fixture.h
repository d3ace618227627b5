// A pass-3 setting for the grammar interpreter and the statement handlers: empty symbol
// tables, the definitions file as a work file on its slot (so grammars can be written into
// it), the object and intermediate work files open, and an empty operand stack.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compiler/codegen/codegen.h"
#include "compiler/fixture/compiler_fixture.h"
#include "compiler/grammar/grammar.h"
#include "compiler/handlers/handlers.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/state/state.h"
#include "services/wf/wf.h"

using Words = std::vector<int32_t>;
// An object record of two words: (kind, body).
using Record = std::pair<int32_t, int32_t>;
using Records = std::vector<Record>;

// Grammar items: a code alone, with one 16-bit argument, or with two 8-bit arguments.
constexpr int32_t item(int32_t code) { return code; }
constexpr int32_t item(int32_t code, int32_t a1) { return code | (a1 << 16); }
constexpr int32_t item(int32_t code, int32_t a1, int32_t a2) {
  return static_cast<int32_t>(static_cast<uint32_t>(code) | (static_cast<uint32_t>(a1) << 16) |
                              (static_cast<uint32_t>(a2) << 24));
}

class PassThreeTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    start_files_and_symbols();
    GRAMMAR__reset();
    handlers_reset();
    CODEGEN__reset_statement();
    fm_unit(COMPILER_DEFINITIONS_FILE) = FM_UNIT_WORK_FILE;
    open_work_file(COMPILER_DEFINITIONS_SLOT, COMPILER_DEFINITIONS_FILE);
    open_work_file(COMPILER_OBJECT_SLOT, sys_parameter(SYS_PARAMETER_UNIT_BASE) + COMPILER_OBJECT_OFFSET);
    open_work_file(COMPILER_INTERMEDIATE_SLOT,
                   sys_parameter(SYS_PARAMETER_UNIT_BASE) + COMPILER_INTERMEDIATE_OFFSET);
    compiler_state.operand_stack[0] = 1;
    compiler_state.operand_stack[1] = 0;
    compiler_state.operand_stack_top = 3;
    compiler_state.line_number = 12.0;
  }

  void TearDown() override {
    wf_stop();
    GRAMMAR__reset();
    handlers_reset();
    CODEGEN__reset_statement();
    CompilerTest::TearDown();
  }

  // Writes a grammar (jump table, items) at word `at` of the definitions file.
  static COMPILER_position write_grammar(int32_t at, const Words& jumps, const Words& items) {
    const COMPILER_position position{at / 512, at % 512};
    const FM_position fm{position.block, position.word};
    fm_ftn_set_position(&COMPILER_DEFINITIONS_SLOT, &fm);
    Words words{static_cast<int32_t>(jumps.size())};
    words.insert(words.end(), jumps.begin(), jumps.end());
    words.push_back(static_cast<int32_t>(items.size()));
    words.insert(words.end(), items.begin(), items.end());
    const auto count = static_cast<int32_t>(words.size());
    fm_ftn_write_words(&COMPILER_DEFINITIONS_SLOT, &count, words.data());
    return position;
  }

  // A definitions entry (a function) with its code and the grammar at `grammar`.
  static int32_t define_entry(const char* name, int32_t code, COMPILER_position grammar) {
    const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {0, code, 1, grammar.block, grammar.word};
    char padded[SYM_NAME_BYTES];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name, std::strlen(name));
    int32_t number = 0;
    symtab_insert_definition(padded, attributes, &number);
    return number;
  }

  static void push(int32_t type, int32_t value = 0) { stack_push_pair(type, value); }
  static int32_t top() { return compiler_state.operand_stack_top; }
  static Record pair_at(int32_t index) {
    return {compiler_state.operand_stack[index - 1], compiler_state.operand_stack[index]};
  }

  // The call instruction [opcode 0, entry, op2] as current instruction, then the call.
  static int32_t call(int32_t entry, int32_t op2) {
    compiler_state.token_record.word[TOKEN_TYPE] = 0;
    compiler_state.token_record.word[TOKEN_VALUE] = entry;
    compiler_state.token_record.word[TOKEN_WORD3] = op2;
    int32_t status = 99;
    codegen_call(&status);
    return status;
  }

  // The intermediate instructions that follow the call.
  static void write_instructions(const std::vector<Words>& instructions) {
    for (const Words& instruction : instructions) {
      const auto count = static_cast<int32_t>(instruction.size());
      fm_ftn_write_words(&COMPILER_INTERMEDIATE_SLOT, &count, instruction.data());
    }
    read_intermediate_from_start();
  }
  static int32_t intermediate_offset() {
    const COMPILER_position at = ic_input_position();
    return at.block * 512 + at.word;
  }

  // Every record written to the object file; all records written in pass 3 by these
  // modules have two words.
  static Records records() {
    FM_position end{};
    fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &end);
    const int32_t count = end.block * 512 + end.word;
    Words words(static_cast<size_t>(count));
    const FM_position start{0, 0};
    fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &start);
    if (count > 0) fm_ftn_read_words(&COMPILER_OBJECT_SLOT, &count, words.data());
    fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &end);
    Records out;
    for (size_t i = 0; i + 1 < words.size(); i += 2) out.emplace_back(words[i], words[i + 1]);
    return out;
  }
  // The plain code words among them.
  static Words code_words() {
    Words out;
    for (const Record& record : records()) {
      if (record.first == OBJECT_CODE_WORD) out.push_back(record.second);
    }
    return out;
  }

  static bool listed(const std::string& text) {
    for (const std::string& line : lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};
