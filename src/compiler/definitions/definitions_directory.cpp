// The grammar directory of the definitions file, read at the start of every pass 3.
#include <algorithm>

#include "compiler/definitions/definitions.h"
#include "compiler/definitions/definitions_internal.h"
#include "services/cfi/cfi.h"
#include "services/state/state.h"

namespace {

constexpr int32_t DEFINITIONS__SKIPPED_BEFORE_DIRECTORY = 1;

// The directory's place as the header gives it; a pair that is no position of the file
// (a negative block, a word outside its block) makes the file bad.
bool DEFINITIONS__find_directory() {
  int32_t position[2] = {};
  if (!DEFINITIONS__set_position(0, 0) || !DEFINITIONS__read_words(2, position)) return false;
  const int32_t block = position[0];
  const int32_t word = position[1];
  if (block < 0 || word < 0 || word >= sys_parameter(SYS_PARAMETER_BLOCK_WORDS)) return false;
  return DEFINITIONS__set_position(block, word) &&
         DEFINITIONS__skip_words(DEFINITIONS__SKIPPED_BEFORE_DIRECTORY);
}

}  // namespace

void definitions_read_directory(int32_t* directory, int32_t* status) {
  std::fill(directory, directory + DEFINITIONS_DIRECTORY_WORDS, 0);
  *status = DEFINITIONS__open();
  if (*status < 0) return;
  // A failed read leaves the directory as it was: all zeros.
  const bool read =
      DEFINITIONS__find_directory() && DEFINITIONS__read_words(DEFINITIONS_DIRECTORY_WORDS, directory);
  *status = read ? 0 : CFI_BAD_FORMAT;
  if (!read) definitions_report_unreadable();
}
