// Loading the symbol records of the definitions file into the definitions table, once per
// run, and remembering how that went for the later programs of the run.
#include <string>
#include <string_view>

#include "compiler/definitions/definitions.h"
#include "compiler/definitions/definitions_internal.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "services/bytes/bytes.h"
#include "services/cfi/cfi.h"
#include "services/fm/fm.h"
#include "services/listing/listing.h"
#include "services/state/state.h"

namespace {

constexpr int32_t DEFINITIONS__ATTRIBUTES_AFTER_TYPE = SYM_ATTRIBUTE_COUNT - 1;
constexpr int32_t DEFINITIONS__MASK_BITS = 32;  // the class mask is one word
constexpr int32_t DEFINITIONS__TOO_MANY_SYMBOLS = 105;

constexpr std::string_view DEFINITIONS__MISSING = "*ERROR* Cannot find the 08.kof file";
constexpr std::string_view DEFINITIONS__BAD = "*ERROR* Cannot read the 08.kof file";

// The outcome of the run's load: what every program of the run is told.
struct DEFINITIONS__outcome {
  int32_t status;
  std::string_view message;  // empty when the load succeeded
  std::string tried;         // the file that could not be opened, on a line of its own
};
DEFINITIONS__outcome DEFINITIONS__run_outcome{0, {}, {}};

// The file the open tried: the message alone names none, and the "File not found" that the
// driver adds would read as if the program's source were missing.
std::string DEFINITIONS__tried() {
  CMSG spec;
  if (FM_ask_os_file_spec(COMPILER_DEFINITIONS_FILE, &spec) < 0) return {};
  return std::string(spec.text, static_cast<size_t>(CMSG_bounded_length(spec)));
}

// A class names a bit of the one-word mask only from 0 to 31; other classes are never
// selected (and must not reach past the mask).
bool DEFINITIONS__selected(int32_t record_class, const int32_t* class_mask) {
  return record_class >= 0 && record_class < DEFINITIONS__MASK_BITS &&
         mbtts_(class_mask, &record_class) == 1;
}

DEFINITIONS__outcome DEFINITIONS__load_file() {
  symtab_init_definitions();
  const int32_t opened = DEFINITIONS__open();
  if (opened < 0) return {opened, DEFINITIONS__MISSING, DEFINITIONS__tried()};
  int32_t status = 0;
  symtab_load_definitions(&DEFINITIONS_CLASS_MASK, &status);
  int32_t unused = 0;
  fm_ftn_close(&COMPILER_DEFINITIONS_SLOT, &unused);
  if (status < 0) {
    symtab_init_definitions();  // no part of a bad file stays in the table
    return {status, DEFINITIONS__BAD, {}};
  }
  return {0, {}, {}};
}

}  // namespace

void symtab_load_definitions(const int32_t* class_mask, int32_t* status) {
  *status = CFI_BAD_FORMAT;
  if (!DEFINITIONS__set_position(0, 0) || !DEFINITIONS__skip_words(DEFINITIONS_HEADER_WORDS)) return;
  int32_t selected = 0;
  for (;;) {
    int32_t attributes[SYM_ATTRIBUTE_COUNT] = {};
    if (!DEFINITIONS__read_words(1, &attributes[SYM_TYPE])) return;
    if (attributes[SYM_TYPE] == DEFINITIONS_RECORD_END) break;
    char name[SYM_NAME_BYTES];
    if (!DEFINITIONS__read_words(DEFINITIONS__ATTRIBUTES_AFTER_TYPE, &attributes[SYM_VALUE]) ||
        !DEFINITIONS__read_bytes(SYM_NAME_BYTES, name)) {
      return;
    }
    if (!DEFINITIONS__selected(attributes[SYM_DIM1], class_mask)) continue;
    if (++selected > SYM_TABLE_CAPACITY) {
      compile_error(DEFINITIONS__TOO_MANY_SYMBOLS);
      break;
    }
    int32_t number = 0;
    symtab_insert_definition(name, attributes, &number);
  }
  *status = 0;
}

void definitions_report_unreadable() { LIST_write_text(DEFINITIONS__BAD); }

void definitions_load(int32_t* status) {
  if (definitions_loaded == 0) DEFINITIONS__run_outcome = DEFINITIONS__load_file();
  *status = DEFINITIONS__run_outcome.status;
  if (*status < 0) {
    LIST_write_text(DEFINITIONS__run_outcome.message);
    if (!DEFINITIONS__run_outcome.tried.empty()) LIST_write_text(DEFINITIONS__run_outcome.tried);
  }
}
