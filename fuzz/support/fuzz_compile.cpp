/*
 * Compiles the scratch directory's source once from reset compiler state. The listing is opened
 * around the compile, which runs under FUZZ_run_catching, so a raise comes back as a number and
 * then aborts. The input must have been started and the source file written first.
 */
#include "support/fuzz_compile.h"

#include <cstring>

#include "compiler/codegen/codegen.h"
#include "compiler/codelist/codelist.h"
#include "compiler/driver/compile_program.h"
#include "compiler/grammar/grammar.h"
#include "compiler/handlers/handlers.h"
#include "compiler/icode/icode.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "services/state/state.h"
#include "support/fuzz_support.h"

namespace {

void FUZZ__compile(void*) {
  char name[L_SPEC];
  // The name goes as a blank-filled field without a terminating zero, its size passed last.
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, FUZZ_SOURCE_FILE, std::strlen(FUZZ_SOURCE_FILE));
  int32_t result = 0;
  vant_compile_program(name, &result, static_cast<int32_t>(sizeof name));
}

}  // namespace

void FUZZ_compile_source() {
  COMPILER__reset_state();
  SYM__reset_tables();
  IC__reset_state();
  GRAMMAR__reset();
  handlers_reset();
  CODEGEN__reset_statement();
  // The code listing: the full listing and, besides, every statement's intermediate code
  // and the object records listed.
  listing_mode = LISTING_MODE_CODE;
  FUZZ_open_listing();
  if (const int32_t raised = FUZZ_run_catching(FUZZ__compile, nullptr)) FUZZ_fail_on_raise(raised);
  FUZZ_close_listing();
}
