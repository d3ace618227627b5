// One compile of the scratch directory's source file, as vant compiles a program.
#pragma once

inline constexpr const char* FUZZ_SOURCE_FILE = "prog.ves";

// Compiles prog.ves with the code listing on a console whose lines are dropped; the compiler's
// state and its grammar and handler tables start from nothing. Compile errors are the
// compiler's answers to bad input; a raise is not, and aborts (see FUZZ_fail_on_raise).
void FUZZ_compile_source();
