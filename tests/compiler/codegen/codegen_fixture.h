// The code generator's test bench: empty symbol tables, the intermediate and object work
// files open on their slots, an intermediate file written instruction by instruction, and
// pass 3's record loop run over it.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/codegen/codegen.h"
#include "compiler/fixture/compiler_fixture.h"
#include "compiler/handlers/handlers.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"

class CodegenTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    start_files_and_symbols();
    open_work_file(COMPILER_INTERMEDIATE_SLOT, 37);
    open_work_file(COMPILER_OBJECT_SLOT, 16);
    codegen_pass_start();
    handlers_reset();
  }

  void TearDown() override {
    wf_stop();
    CompilerTest::TearDown();
  }

  // ---- Writing the intermediate file ----
  static void words(std::initializer_list<int32_t> list) {
    const std::vector<int32_t> v(list);
    const auto n = static_cast<int32_t>(v.size());
    fm_ftn_write_words(&COMPILER_INTERMEDIATE_SLOT, &n, v.data());
  }
  static void statement(double line) {
    words({3});
    const int32_t one = 1;
    fm_ftn_write_doubles(&COMPILER_INTERMEDIATE_SLOT, &one, &line);
  }
  static void label(int32_t symbol) { words({2, symbol}); }
  static void op(int32_t opcode, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0) {
    words({opcode, a1, a2, a3, a4});
  }
  static void constant(double value) {
    int32_t w[2];
    std::memcpy(w, &value, sizeof value);
    op(21, w[0], w[1]);
  }
  static void end_statement() { op(1); }
  static void end_program() { words({1}); }

  // Runs pass 3's record loop from the start of the intermediate file.
  static void run() {
    read_intermediate_from_start();
    while (compiler_state.fatal_flag == 0) {
      int32_t kind = 0;
      codegen_next_record(&kind);
      if (kind == CG_RECORD_END) {
        if (compiler_state.fatal_flag == 0) compile_end_checks();
        return;
      }
      if (kind == CG_RECORD_STATEMENT) codegen_statement();
      else label_define();
    }
  }

  // ---- Reading the object file ----
  // Plain code words as their records [1, w].
  static std::vector<int32_t> code(std::initializer_list<int32_t> list) {
    std::vector<int32_t> result;
    for (int32_t w : list) result.insert(result.end(), {1, w});
    return result;
  }
  static std::vector<int32_t> join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> result;
    for (const auto& part : parts) result.insert(result.end(), part.begin(), part.end());
    return result;
  }
  static std::vector<int32_t> inline_double(double value) {
    int32_t w[2];
    std::memcpy(w, &value, sizeof value);
    return {5, w[0], w[1]};
  }


  // Starts the statement of the next record and pushes the pairs (deepest first).
  static void start_with(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    int32_t kind = 0;
    codegen_next_record(&kind);
    for (const auto& [type, value] : pairs) stack_push_pair(type, value);
  }

  static bool listed(const std::string& part) {
    for (const std::string& line : lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};
