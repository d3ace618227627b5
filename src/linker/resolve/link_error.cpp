// The linker's numbered messages and the error count they keep.
#include "linker/resolve/link_error.h"

#include <string>

#include "linker/loader/link_state.h"
#include "services/cfi/cfi_layer.h"
#include "services/cmsg/cmsg.h"
#include "services/listing/listing.h"

namespace {

// Turns an error number into listing lines and keeps the link's error count. The text comes from
// an argument-check result, from a negative file status or from the message table. Counted errors
// add to the count; the others, and a message that could not be written, make it -1 for the rest
// of the link.
struct LINK__message {
  int32_t number;
  const char* format;
  bool counted;
};

constexpr LINK__message LINK__messages[] = {
    {LINK_ERROR_OLD_REVISION, "File %c has a pre-V10 revision.  Please recompile", false},
    {LINK_ERROR_BAD_FILE, "File %c is bad", false},
    {LINK_ERROR_TOO_MANY_EXTERNALS, "Too many externals defined", true},
    {LINK_ERROR_NOT_MAIN, "%c is not a main program", false},
    {LINK_ERROR_NOT_SUB, "%c is not a sub-program", false},
    {LINK_ERROR_UNDEFINED, "Undefined symbol %c referenced by %c", true},
    {LINK_ERROR_NO_SEARCH_WORK_FILE, "Work file not available for VEI.SEA", true},
    {LINK_ERROR_CHAINING, "Forward reference chaining error for %c", false},
    {LINK_ERROR_TOO_MANY_LABELS, "Too many labels in %c", true},
    {LINK_ERROR_RELOCATION_FLAG, "Error loading %c*Invalid relocation flag", false},
    {LINK_ERROR_ADDRESS, "Error loading %c. - Address error", false},
    {LINK_ERROR_NO_MAIN, "Main is undefined", false},
    {LINK_ERROR_MAIN_NOT_VEI, "Main is not a VEI file", false},
};

// The lines of an argument-check result; the number of errors they count.
int32_t LINK__write_argument_errors(const CMSG* called, const CMSG* calling, const int32_t* result,
                                    bool* written) {
  // The zero tells a count mismatch (7, 0) from seven bad arguments, where this word is the first
  // one's argument number.
  if (result[0] == LINK_WRONG_COUNT && result[1] == 0) {
    *written =
        LIST_write_formatted("In %c called from %c. Wrong number of arguments", called, calling) == 0;
    return 1;
  }
  *written = true;
  // The result {2, 1, 8, 3, 9} gives two lines, wrong type in argument 1 and wrong dimension in
  // argument 3, and returns 2.
  for (int32_t k = 0; k < result[0]; ++k) {
    const int32_t* pair = result + 1 + 2 * k;
    const char* format = pair[1] == LINK_WRONG_TYPE
                             ? "In %c called from %c. Wrong type in argument %i"
                             : "In %c called from %c. Wrong dimension in argument %i";
    // A failed line does not stop the later ones, but it still makes the error fatal.
    if (LIST_write_formatted(format, called, calling, &pair[0]) != 0) *written = false;
  }
  return result[0];
}

}  // namespace

void link_error(const CMSG* name1, const CMSG* name2, const int32_t* number, const int32_t* values) {
  bool counted = false;
  bool written = true;
  int32_t count = 1;
  if (*number == LINK_ERROR_ARGUMENTS) {
    counted = true;
    count = LINK__write_argument_errors(name1, name2, values, &written);
  } else if (*number < 0) {
    CMSG status_text;
    fm1930_(number, &status_text);
    written = LIST_write_formatted("Error linking module %c - %c", name1, &status_text) == 0;
  } else {
    // A number that is not in the table keeps this general text and stays uncounted, so it is
    // fatal.
    const char* format = "Error linking module %c - %c";
    for (const LINK__message& message : LINK__messages) {
      if (message.number == *number) {
        format = message.format;
        counted = message.counted;
      }
    }
    written = LIST_write_formatted(format, name1, name2) == 0;
    // An address error needs four words in values, printed as two pairs; the other table messages
    // never read values, nor do file statuses.
    if (*number == LINK_ERROR_ADDRESS) {
      // The write stands before the && so that it is tried even when the line above it failed.
      written = (LIST_write_formatted("%20x%-5i%-5i", &values[0], &values[1]) == 0) && written;
      written = (LIST_write_formatted("%20x%-5i%-5i", &values[2], &values[3]) == 0) && written;
    }
  }
  int32_t& errors = link_error_count();
  if (!counted || !written) {
    // Once -1, the count stays there: the test below skips adding to a negative count.
    errors = -1;
  } else if (errors >= 0) {
    errors += count;
  }
}

void LINK_list_failed_compile(std::string_view name) {
  LIST_write_text("");
  LIST_write_text("***ERROR*** NOT LINKED, COMPILATION FAILED: " + std::string(name));
  LIST_write_text("");
}

void LINK_report(const CMSG* name1, const CMSG* name2, int32_t number, const int32_t* values) {
  link_error(name1, name2, &number, values);
}
