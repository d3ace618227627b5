// Compiled modules linked into an executable: the module loader's header, argument, CALL
// table, label, object and symbol sections, the search for called modules, the checks of
// calls against the called modules and the executable written.
//
// Input: modules separated by the marker "@@vei@@". The first is the main program
// prog.vei, the next ones are m1.vei, m2.vei, ..., which a CALL table can name.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/state/compiler_state.h"
#include "linker/link/link_program.h"
#include "linker/loader/link_state.h"
#include "core/cmsg/cmsg_record.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::string_view FUZZ__MARKER = "@@vei@@";
constexpr size_t FUZZ__MAX_MODULES = 8;

void FUZZ__link(void*) {
  char name[L_SPEC];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, "prog", 4);
  int32_t result = 0;
  vant_link_program(name, &result, static_cast<int32_t>(sizeof name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<FUZZ_bytes> modules = FUZZ_split({data, size}, FUZZ__MARKER);
  if (modules.size() > FUZZ__MAX_MODULES) return -1;
  FUZZ_start_input();
  for (size_t k = 0; k < modules.size(); ++k) {
    FUZZ_write_file(k == 0 ? "prog.vei" : "m" + std::to_string(k) + ".vei", modules[k]);
  }
  COMPILER__reset_state();
  LINK__reset_state();
  FUZZ_open_listing();
  if (const int32_t raised = FUZZ_run_catching(FUZZ__link, nullptr)) FUZZ_fail_on_raise(raised);
  FUZZ_close_listing();
  FUZZ_end_input();
  return 0;
}
