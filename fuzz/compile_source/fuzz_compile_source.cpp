// A VELT source compiled whole: the source reader, the lexer, the declarations and the
// statement parser, then code generation and the compiled module, against the language
// definitions file of the build tree.
#include <cstdint>
#include <cstdlib>

#include "compiler/driver/compile_program.h"
#include "compiler/state/compiler_state.h"
#include "support/fuzz_compile.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_start_input();
  setenv("KORA_08_FILE", VELT_FUZZ_DEFINITIONS_FILE, 1);
  FUZZ_write_file(FUZZ_SOURCE_FILE, {data, size});
  FUZZ_compile_source();
  FUZZ_end_input();
  return 0;
}
