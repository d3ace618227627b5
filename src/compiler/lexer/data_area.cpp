// Allocation in the program's data area.
#include "compiler/lexer/data_area.h"

#include "compiler/messages/vanter.h"
#include "compiler/state/compiler_state.h"

namespace {

constexpr int32_t DATA_ERROR_OVERFLOW = 101;

}  // namespace

void data_alloc(int32_t characters, int32_t words, int32_t doubles, int32_t* address) {
  *address = compiler_state.data_size;
  int64_t size = int64_t{compiler_state.data_size} + words + 2 * int64_t{doubles};
  if (characters != 0) size += (characters - 1) / 4 + 1;
  if (size <= 0 || size > INT32_MAX) compile_error(DATA_ERROR_OVERFLOW);
  // Kept as a 32-bit word whatever came of it, as every later allocation reads it.
  compiler_state.data_size = static_cast<int32_t>(size);
}
