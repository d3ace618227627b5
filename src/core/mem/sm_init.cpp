// Storage manager: start-up, the error handler and its messages, and the options.
#include <cstdio>
#include <cstdlib>

#include "core/error/error.h"
#include "core/mach/mach.h"
#include "core/mem/bsm.h"
#include "core/mem/sm_internal.h"
#include "core/mem/stkdbg.h"

// Brings the storage manager up, turns its faults into messages and keeps its options, all on the
// shared record SM__state. SM_init_module runs once and calls SM_init, which starts the lower
// modules, fills the two system areas, gives each a pool, empties their free lists and then sets
// the options. A fault found elsewhere goes through SM__report to the installed handler;
// SM__raise_error is the handler that words each number for the error module. SM__reset_module
// undoes all this so that start-up can run again.
static_assert(SM_GRANULE % MACH_max_alignment == 0,
              "the storage manager's granule must be a multiple of the largest alignment");

namespace {

// One row of list heads per system area, with the area id as the row number, so both ids must be 0
// or 1. Being static, the heads exist before anything can be allocated.
SM__free_link static_heads[2][SM_N_FREE_LISTS];

constexpr const char* transient_pool_name = "SM system transient area";
constexpr const char* persistent_pool_name = "SM system persistent area";

// Kept apart from SM__state.initialised because SM_init can be called directly with another
// handler. SM_init_module must then still run once to settle the handler and register the decoder.
bool module_started = false;  // SM_init_module's own once-only flag

// Texts for the error numbers, handed to the error module with ERROR_decode_in_table at the end of
// SM_init_module. The entry with number 0 and no text comes last, so new entries go above it.
const ERROR_decode_entry decoder_table[] = {
    {SM_INVALID_ADDRESS, "Invalid address found in Storage Manager"},
    {SM_BAD_SIZE, "Bad size for allocation request in Storage Manager"},
    {SM_OUT_OF_MEMORY, "Out of memory in Storage Manager"},
    {SM_ALREADY_FREE, "Attempt to free already free memory in Storage Manager"},
    {SM_INVALID_MARK, "Invalid Storage Manager mark identifier specified"},
    {SM_INVALID_TRAILER, "Invalid trailer found in Storage Manager block"},
    {SM_OVERWRITTEN, "Storage Manager overwritten"},
    {SM_FREE_BLOCK, "Storage Manager operation attempted on free block"},
    {SM_BAD_TYPE, "Bad type passed to Storage Manager"},
    {SM_PERSISTENT_BLOCK, "Operation attempted on persistant Storage Manager block"},
    {SM_TRANSIENT_BLOCK, "Operation attempted on transient Storage Manager block"},
    {SM_BAD_STATE, "Bad state passed to Storage Manager"},
    {SM_ZERO_SIZE_BLOCK, "Unexpected zero size Storage Manager block found"},
    {SM_CORRUPTED, "Storage Manager corrupted"},
    {SM_EXTRA_PERSISTENT, "Found more persistent Storage Manager blocks than expected"},
    {SM_EXTRA_TRANSIENT, "Found more transient Storage Manager blocks than expected"},
    {SM_FREE_CHAIN_CORRUPT, "Storage Manager free chain corrupt"},
    {SM_INVALID_AREA, "Invalid storage area identifier"},
    {SM_SYSTEM_AREA, "Operation invalid on system storage area"},
    {SM_WRONG_AREA, "Memory block not allocated in correct area"},
    {SM_BAD_OPTION, "Invalid Storage Manager option specified"},
    {SM_ASSERTION, "Internal Storage Manager assertion failure"},
    {SM_FREE_DISABLED, "SM_free disabled on this area"},
    {SM_INCONSISTENT_AREA, "SM_free_in_area called with inconsistent arguments"},
    {0, nullptr},
};

// Sets up everything in a system area's record except its pool, which SM_init adds afterwards.
// Only the transient area has a link overhead, since its blocks carry chain links in front of
// their trailer.
void fill_system_area(SM_area& area, int32_t id, bool transient) {
  area = SM_area{};
  area.heads = static_heads[id];
  area.id = id;
  area.link_overhead = transient ? static_cast<int32_t>(SM_TRANSIENT_LINKS_SIZE) : 0;
  area.in_use = 1;
  area.transient = transient ? 1 : 0;
  area.general_free = 1;
}

// "+" and "-" set the sign; C, P and F set options 0, 1 and 2 to it and turn it on again.
void apply_options_text(const char* text) {
  // The sign falls back to true after each option letter, so a "-" covers one letter only. With
  // "-CP", C turns option 0 off, which also clears 1 and 2, and P then turns option 1 on.
  bool sign = true;
  for (const char* c = text; *c != '\0'; ++c) {
    int32_t option = -1;
    switch (*c) {
      case '+': sign = true; break;
      case '-': sign = false; break;
      case 'C':
      case 'c': option = 0; break;
      case 'P':
      case 'p': option = 1; break;
      case 'F':
      case 'f': option = 2; break;
      // Other characters are skipped without touching the sign, so "-,P" still turns option 1 off.
      default: break;
    }
    if (option >= 0) {
      SM_set_option(option, sign);
      sign = true;
    }
  }
}

// Gives a string that can go straight to %s, even when the number names no area in use. It looks
// the area up with SM__area_in_use, which reports nothing, so wording one fault does not raise
// another.
const char* area_name_or_blank(int32_t area) {
  SM_area* record = SM__area_in_use(area);
  const char* name = record != nullptr ? BSM_ask_pool_name(record->pool) : nullptr;
  return name != nullptr ? name : "";
}

void write_statistics_once() {
  if (SM__state.statistics_written) return;
  // Set before any output, so that a second out-of-memory fault while the report is being written
  // does not start the report again.
  SM__state.statistics_written = true;
  FILE* log = ERROR_ask_system_log_stream();
  if (log == nullptr) log = stderr;
  BSM_custom_print_statistics(log, std::fprintf);
  SM_custom_print_statistics(log, std::fprintf);
  // Pushes the buffered report out before the caller goes on to raise the error.
  std::fflush(log);
}

}  // namespace

// Records of the two system areas, indexed by area id. They are static because the manager cannot
// allocate its own first records.
SM_area SM__static_areas[2];

SM__module SM__state = {
    .initialised = false,
    .init_failed = false,
    .handler = nullptr,
    .options = {false, false, false},
    .check_on_free = false,
    .statistics_written = false,
    .areas = SM__static_areas,
    .area_count = 2,
    .spare_heads = nullptr,
    .spare_heads_left = 0,
    .last_chunk_untouched = false,
    .newest = nullptr,
    .newest_mark = nullptr,
    .mark_counter = 0,
};

// With a handler installed, every fault goes to it. Without one, only the two start-up faults are
// printed and the others are dropped silently. The handler may return, so a caller must still back
// out by itself after reporting, as SM_ask_option does by returning false.
void SM__report(int32_t number, const void* address, int32_t value) {
  if (SM__state.handler != nullptr) {
    SM__state.handler(number, address, value);
  } else if (number == SM_NOT_INITIALISED) {
    std::fputs("ERROR: Storage Manager called when not initialised\n", stderr);
  } else if (number == SM_INIT_FAILED) {
    std::fputs("ERROR: Storage Manager initialisation failed\n", stderr);
  }
}

// Swaps handlers and hands back the old one so that a caller can restore it. A null handler is
// accepted and puts SM__report back on its own stderr messages.
SM_error_handler_fn SM_change_error_handler(SM_error_handler_fn handler) {
  const SM_error_handler_fn previous = SM__state.handler;
  SM__state.handler = handler;
  return previous;
}

// Returns true only from the call that completes the start-up. A later call returns false and
// leaves the installed handler as it was. A failed start also returns false, and since initialised
// stays set, it is not tried again.
bool SM_init(SM_error_handler_fn handler) {
  if (SM__state.initialised) return false;
  SM__state.initialised = true;
  // Installed before the lower modules start and the pools are created, so that a fault during
  // start-up already reaches it.
  SM__state.handler = handler;
  MACH_init_module();
  BSM_init_module();
  STKDBG_init_module();

  // The records are filled before the pools are created because fill_system_area clears the whole
  // record and would wipe out a pool number set earlier.
  fill_system_area(SM__static_areas[SM_TRANSIENT_AREA], SM_TRANSIENT_AREA, true);
  fill_system_area(SM__static_areas[SM_PERSISTENT_AREA], SM_PERSISTENT_AREA, false);
  SM__static_areas[SM_TRANSIENT_AREA].pool = BSM_create_pool(transient_pool_name);
  SM__static_areas[SM_PERSISTENT_AREA].pool = BSM_create_pool(persistent_pool_name);
  // A negative pool number means that the pool could not be created. The fault is reported first
  // and the state marked as failed afterwards.
  if (SM__static_areas[SM_TRANSIENT_AREA].pool < 0 || SM__static_areas[SM_PERSISTENT_AREA].pool < 0) {
    SM__report(SM_INIT_FAILED, nullptr, 0);
    SM__state.init_failed = true;
    return false;
  }
  for (int32_t i = 0; i < SM__state.area_count; ++i) {
    if (SM__state.areas[i].heads != nullptr) SM__empty_lists(&SM__state.areas[i]);
  }
  SM__reset_transient();

  const bool checking = MACH__checking_level > 0;
  // Defaults come first and the environment text last, so the text wins. With a checking level
  // above 0 the options start as true, true, false, and the text "-P" leaves true, false, false.
  SM__state.options[0] = checking;
  SM__state.options[1] = checking;
  SM__state.options[2] = false;
  if (const char* text = std::getenv(SM_OPTIONS_VARIABLE)) apply_options_text(text);
  return true;
}

void SM_init_module() {
  if (module_started) return;
  module_started = true;
  // The error module has to be up first, because SM__raise_error sends its messages through it.
  ERROR_init_module_no_log_file();
  if (!SM_init(SM__raise_error)) {
    // Reached when SM_init had already been called directly or when it failed. After a failure the
    // previous handler is SM__raise_error itself, so nothing conflicts; only a different, non-null
    // handler set by an earlier call ends in the collapse.
    const SM_error_handler_fn previous = SM_change_error_handler(SM__raise_error);
    if (previous != nullptr && previous != SM__raise_error) {
      ERROR_collapse(__FILE__, __LINE__, "Attempt to set up conflicting error handlers for the SM");
    }
  }
  // Comes after SM_init because the decoder registry keeps its array in persistent storage, which
  // must be working by then.
  ERROR_register_decoder_fn(SM_ERROR_BASE, SM_ERROR_COUNT, ERROR_decode_in_table, decoder_table);
}

// Words a fault for the error module. What value holds depends on the number: a size in bytes, an
// area id, a trailer tag, a count or a source line. The file and line passed on are those of this
// routine, not of the place where the fault was found.
void SM__raise_error(int32_t number, const void* address, int32_t value) {
  const char* file = __FILE__;
  const int32_t line = __LINE__;
  switch (number) {
    case SM_INVALID_ADDRESS:
      ERROR_raise(file, line, number, "Invalid address (&%p) found in integrity check", address);
      break;
    case SM_BAD_SIZE:
      ERROR_raise(file, line, number, "Bad size (%d) for allocation request", value);
      break;
    case SM_OUT_OF_MEMORY:
      // The usage report goes out ahead of the error, and only for the first such fault.
      write_statistics_once();
      ERROR_raise(file, line, number, "Run out of space whilst trying to allocate block of %d bytes",
                  value);
      break;
    case SM_ALREADY_FREE:
      ERROR_raise(file, line, number, "Attempt to free already free block at &%p", address);
      break;
    case SM_INVALID_MARK:
      ERROR_raise(file, line, number, "Invalid mark identifier (%d) specified", value);
      break;
    case SM_INVALID_TRAILER:
      ERROR_raise(file, line, number, "Invalid trailer (%d) found in block &%p", value, address);
      break;
    case SM_OVERWRITTEN: ERROR_raise(file, line, number, "Block (&%p) overwritten", address); break;
    case SM_FREE_BLOCK:
      ERROR_raise(file, line, number, "Operation attempted on free block (&%p)", address);
      break;
    case SM_BAD_TYPE: ERROR_raise(file, line, number, "Bad storage type %d specified", value); break;
    case SM_PERSISTENT_BLOCK:
      ERROR_raise(file, line, number, "Operation attempted on persistant block (&%p)", address);
      break;
    case SM_TRANSIENT_BLOCK:
      ERROR_raise(file, line, number, "Operation attempted on transient block (&%p)", address);
      break;
    case SM_BAD_STATE: ERROR_raise(file, line, number, "Bad state %d found", value); break;
    case SM_ZERO_SIZE_BLOCK:
      ERROR_raise(file, line, number, "Impossible zero size block found (&%p)", address);
      break;
    case SM_CORRUPTED:
      ERROR_raise(file, line, number, "Storage manager corrupted sm line %d", value);
      break;
    case SM_NOT_INITIALISED:
      ERROR_raise(file, line, number, "Storage manager called when not initialised");
      break;
    case SM_INIT_FAILED: ERROR_raise(file, line, number, "Storage manager initialisation failure"); break;
    case SM_EXTRA_TRANSIENT:
      ERROR_raise(file, line, number, "Found %d more transient blocks than expected", value);
      break;
    case SM_EXTRA_PERSISTENT:
      ERROR_raise(file, line, number, "Found %d more persistent blocks than expected", value);
      break;
    case SM_FREE_CHAIN_CORRUPT:
      ERROR_raise(file, line, number, "SM free chain corrupt sm line %d", value);
      break;
    case SM_INVALID_AREA: ERROR_raise(file, line, number, "Invalid area identifier %d", value); break;
    case SM_SYSTEM_AREA:
      ERROR_raise(file, line, number, "Can not perform operation on system area (%s %d)",
                  area_name_or_blank(value), value);
      break;
    case SM_WRONG_AREA:
      ERROR_raise(file, line, number, "Memory block &%p is not in area %s %d", address,
                  area_name_or_blank(value), value);
      break;
    case SM_BAD_OPTION: ERROR_raise(file, line, number, "Bad SM option %d specified", value); break;
    case SM_ASSERTION: ERROR_raise(file, line, number, "SM assertion failure on line %d", value); break;
    case SM_FREE_DISABLED:
      ERROR_raise(file, line, number,
                  "Attempt to use SM_free on &%p in area %s %d for which it is disabled", address,
                  area_name_or_blank(value), value);
      break;
    case SM_INCONSISTENT_AREA:
      ERROR_raise(file, line, number, "SM_free_in_area called for &%p which is not in area %s %d",
                  address, area_name_or_blank(value), value);
      break;
    // Prints all three arguments, since for an unlisted number it is not known which of them
    // carries the useful detail.
    default:
      ERROR_raise(file, line, number, "Unknown error code from SM %d (address &%p in %d)", number,
                  address, value);
      break;
  }
}

// ---- Options --------------------------------------------------------------------------

void SM_set_option(int32_t option, bool flag) {
  // The range check protects the options array. A bad number is reported and changes nothing.
  if (option < 0 || option >= SM_N_OPTIONS) {
    SM__report(SM_BAD_OPTION, nullptr, option);
    return;
  }
  SM__state.options[option] = flag;
  // Option 0 governs the other two: turning it off turns them off as well, so true, true, false
  // becomes all false. Turning it on leaves them as they are.
  if (option == 0 && !flag) {
    SM__state.options[1] = false;
    SM__state.options[2] = false;
  }
}

// A bad option number is reported and then reads as off.
bool SM_ask_option(int32_t option) {
  if (option < 0 || option >= SM_N_OPTIONS) {
    SM__report(SM_BAD_OPTION, nullptr, option);
    return false;
  }
  return SM__state.options[option];
}

bool SM_ask_check_on_free() { return SM__state.check_on_free; }

void SM_set_check_on_free() { SM__state.check_on_free = false; }

// ---- Test support ----------------------------------------------------------------------

void SM__reset_module() {
  // The decoder registry keeps its array in persistent storage, which goes now.
  ERROR__reset_decoders();
  BSM__reset_module();
  STKDBG__reset_module();
  SM__state = SM__module{};
  // The cleared state has a null area table and a count of 0, so both are put back to the static
  // records, as SM_init expects to find them.
  SM__state.areas = SM__static_areas;
  SM__state.area_count = 2;
  // A cleared record is not in use, so no area number is accepted until SM_init fills the records
  // again. The static list heads are left alone, because SM_init empties the lists anyway.
  for (SM_area& area : SM__static_areas) area = SM_area{};
  // Lives outside SM__state, so it needs its own reset; otherwise SM_init_module would return at
  // once.
  module_started = false;
}
