// Opening and closing slots: work files by their six-character names, operating-system
// files through the variable that names each file number.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

#include "services/cfi/cfi.h"
#include "services/files/cfi_files.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/fm/fm.h"
#include "services/fm/fm_internal.h"
#include "services/install/install.h"
#include "services/ud/ud.h"
#include "services/wf/wf.h"

bool FM__slot_is_work_file[FM_SLOT_COUNT];
int32_t FM__status;

namespace {

constexpr int32_t FM__ACCESS_INVALID = 0;  // refused by the file layer as an invalid open mode
constexpr int32_t FM__ACCESS_READ = 1;
constexpr int32_t FM__ACCESS_REPLACE = 3;
constexpr int32_t FM__ACCESS_UPDATE = 5;
// The file a variable names, or the one that came with the program, is where it is: the
// case options of names the user gives must not move it.
constexpr int32_t FM__TYPE_BINARY_UNFOLDED = UD_TYPE_NO_FOLD;
constexpr int32_t FM__KILOBYTE = 1024;

// Room for the decimal digits of any int32 with its sign.
constexpr int32_t FM__DIGITS_ROOM = 12;

// What which of the two openings keeps of an existing work file.
enum class FM__layout_rule { any_fixed, one_block };

struct FM__work_file_name {
  char text[WF_NAME_LENGTH];
};

// The file number as "%6d" does it: right-aligned in six characters, blank-filled.
FM__work_file_name FM__name_of(int32_t file_number) {
  char digits[FM__DIGITS_ROOM];
  const auto end = std::to_chars(digits, digits + FM__DIGITS_ROOM, file_number).ptr;
  const int32_t length = static_cast<int32_t>(end - digits);
  FM__work_file_name name;
  std::fill(std::begin(name.text), std::end(name.text), ' ');
  const int32_t shown = std::min(length, WF_NAME_LENGTH);
  std::copy(digits, digits + shown, name.text + (WF_NAME_LENGTH - shown));
  return name;
}

// "KORA_%02d_FILE" for the file number.
std::string FM__variable_of(int32_t file_number) {
  char digits[FM__DIGITS_ROOM];
  const auto end = std::to_chars(digits, digits + FM__DIGITS_ROOM, file_number).ptr;
  std::string variable = "KORA_";
  if (file_number >= 0 && file_number < 10) variable += '0';
  variable.append(digits, end);
  variable += "_FILE";
  return variable;
}

int32_t FM__work_file_id(int32_t file_number, FM__layout_rule rule) {
  const FM__work_file_name name = FM__name_of(file_number);
  const int32_t block_words = FM__block_words();
  int32_t id = 0;
  if (wf_find(name.text, WF_NAME_LENGTH) != 0) {
    wf_open(name.text, &id, WF_NAME_LENGTH);
    int32_t record_length = 0, page_index = 0, word_offset = 0;
    wf_ask_record_position(&id, &record_length, &page_index, &word_offset);
    const bool kept =
        rule == FM__layout_rule::one_block ? record_length == block_words : record_length > 0;
    if (kept) return id;
    wf_close_and_delete(&id);
  }
  const int32_t no_reals = 0;
  wf_create_and_open(name.text, &block_words, &no_reals, &id, WF_NAME_LENGTH);
  return id;
}

void FM__open_work_file(int32_t slot, int32_t file_number, FM__layout_rule rule) {
  fm_slot(slot) = FM__work_file_id(file_number, rule);
  FM__slot_is_work_file[slot - 1] = true;
}

// result: the size in kilobytes, or the status of the step that failed.
void FM__open_os_file(int32_t slot, int32_t file_number, int32_t access, int32_t* result) {
  int32_t channel = fm_slot(slot);
  if (channel == FM_SLOT_CLOSED || FM__is_work_file(slot)) {
    CMSG spec;
    FM__status = FM_ask_os_file_spec(file_number, &spec);
    if (FM__status >= 0) {
      fm1000_(&spec, &access, &FM__TYPE_BINARY_UNFOLDED, &FM__status);
    }
    if (FM__status < 0) {
      *result = FM__status;
      return;
    }
    channel = FM__status;
  }
  int32_t size = 0;
  fm1440_(&channel, &CFI_ITEM_SIZE, &size, &FM__status);
  if (FM__status < 0) {
    *result = FM__status;
    return;
  }
  *result = size / FM__KILOBYTE;
  fm_slot(slot) = channel;
  FM__slot_is_work_file[slot - 1] = false;
}

int32_t FM__access_of_mode(int32_t mode) {
  switch (mode) {
    case FM_MODE_READ: return FM__ACCESS_READ;
    case FM_MODE_REPLACE: return FM__ACCESS_REPLACE;
    case FM_MODE_UPDATE: return FM__ACCESS_UPDATE;
    default: return FM__ACCESS_INVALID;
  }
}

bool FM__numbers_work_file(int32_t file_number) { return fm_unit(file_number) >= FM_UNIT_WORK_FILE; }

}  // namespace

// An empty specification makes the open fail on the name.
int32_t FM_ask_os_file_spec(int32_t file_number, CMSG* spec) {
  const char* value = ENV_translate_variable(FM__variable_of(file_number).c_str());
  if (value == nullptr) value = INSTALL_ask_numbered_file(file_number);
  spec->length = 0;
  if (value == nullptr) return 0;
  return CMSG_convert_c_to_cmsg(value, spec) == 0 ? 0 : CFI_FILESPEC_TOO_LONG;
}

void fm_ftn_open(const int32_t* slot, const int32_t* file_number, const char*, const int32_t* mode,
                 int32_t* result, int32_t) {
  if (FM__numbers_work_file(*file_number))
    FM__open_work_file(*slot, *file_number, FM__layout_rule::any_fixed);
  else FM__open_os_file(*slot, *file_number, FM__access_of_mode(*mode), result);
}

void fm_ftn_open_status(const int32_t* slot, const int32_t* file_number, const char*, const int32_t* mode,
                        const int32_t* r, int32_t* combined, int32_t* result, int32_t) {
  if (FM__numbers_work_file(*file_number))
    FM__open_work_file(*slot, *file_number, FM__layout_rule::one_block);
  else
    FM__open_os_file(*slot, *file_number, *mode == FM_MODE_READ ? FM__ACCESS_READ : FM__ACCESS_UPDATE,
                     result);
  // Wraps like the 32-bit arithmetic of its callers rather than overflowing.
  *combined = static_cast<int32_t>(2 * int64_t{*r} + *mode);
}

void fm_ftn_find_work_file(const int32_t* slot, const int32_t* file_number, int32_t* id) {
  FM__open_work_file(*slot, *file_number, FM__layout_rule::any_fixed);
  *id = fm_slot(*slot);
}

void fm_ftn_close(const int32_t* slot, int32_t* result) {
  if (FM__is_work_file(*slot)) {
    wf_close(&fm_slot(*slot));
    *result = 1;
    fm_slot(*slot) = FM_SLOT_CLOSED;
    return;
  }
  const int32_t keep = 0;
  fm1400_(&fm_slot(*slot), &keep, &FM__status);
}

void fm_ftn_ask_status(int32_t* status) { *status = FM__status; }

void FM__reset_module() {
  std::fill(std::begin(FM__slot_is_work_file), std::end(FM__slot_is_work_file), false);
  FM__status = 0;
}
