// Writing the intermediate file.
#include "compiler/icode/icode.h"

namespace {
// Set back to zero by IC__reset_state and returned by ic_statement_start; the writing functions
// here leave it as it is.
COMPILER_position statement_start{};
}

void ic_emit(const int32_t*) {}
void ic_skip(int32_t) {}
void ic_write_label_record(int32_t) {}
void ic_write_statement_record(double) {}
void ic_write_end_record() {}
void ic_emit_call_name(const char*, int32_t) {}
COMPILER_position ic_statement_start() { return statement_start; }
void IC__reset_state() { statement_start = {}; }
