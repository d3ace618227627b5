// A language definitions file, and a source compiled against it: the symbol records
// loaded, the grammar directory read, and the grammar programs of the statements and
// functions the source uses interpreted in code generation.
//
// Input: the source, the marker "@@08.kof@@", then the bytes of the definitions file.
// Without the marker the whole input is the definitions file and the source uses the
// statement keywords of the language.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_compile.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::string_view FUZZ__MARKER = "@@08.kof@@";
constexpr std::string_view FUZZ__DEFAULT_SOURCE =
    "NUMBER/ A, B(3)\n"
    "STRING/ S\n"
    "L1: A = 1\n"
    "IFTHEN A > 0, B(1) = A\n"
    "ELSEIF A < 0\n"
    "ELSE\n"
    "ENDIF\n"
    "DO L1, A = 1, 3\n"
    "CALL 'SUB1', A, S\n"
    "RETURN\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<FUZZ_bytes> parts = FUZZ_split({data, size}, FUZZ__MARKER);
  const FUZZ_bytes definitions = parts.back();
  FUZZ_start_input();
  const std::string path = FUZZ_scratch_directory() + "/08.kof";
  setenv("KORA_08_FILE", path.c_str(), 1);
  FUZZ_write_file("08.kof", definitions);
  const FUZZ_bytes source =
      parts.size() > 1 ? parts.front()
                       : FUZZ_bytes(reinterpret_cast<const uint8_t*>(FUZZ__DEFAULT_SOURCE.data()),
                                    FUZZ__DEFAULT_SOURCE.size());
  FUZZ_write_file(FUZZ_SOURCE_FILE, source);
  FUZZ_compile_source();
  FUZZ_end_input();
  return 0;
}
