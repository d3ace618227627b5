// The switches of the vant command line, and the errors-only listing toggle.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "driver/vant/driver.h"
#include "services/listing/listing.h"
#include "services/arg/arg.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/state/state.h"

namespace {

// The longest switch value the switch reader hands over whole; a longer one counts as
// an absent switch.
constexpr int32_t VANT__SWITCH_VALUE_MAX = L_SPEC;

// Turns the command line into the settings of one run, and flips the listing between full and
// errors only. vant_get_switches reads the switches through VANT__read_switch and the file name as
// the first argument, then stores them in the caller's variables and blank-padded fields. At the
// first error it writes a console message, sets VANT_SWITCHES_BAD and returns, leaving later
// outputs as they were. The caller must therefore give a starting value to whatever it uses after
// a bad status.
struct VANT__device_name {
  std::string_view name;
  int32_t kind;
};
constexpr std::array<VANT__device_name, 4> VANT__DEVICES{{
    {"LP", LIST_KIND_PRINTER},
    {"REMOTE", LIST_KIND_REMOTE},
    {"OSFILE", LIST_KIND_FILE},
    {"NULL", LIST_KIND_NONE},
}};

// A switch as the command line gives it: found with or without a value; a value too
// long for the reader counts as absent.
struct VANT__switch {
  // Also true for a switch without a value; has_value is never true unless this is.
  bool found;
  bool has_value;
  CMSG value;
};

VANT__switch VANT__read_switch(const char* name, int32_t minimum) {
  CMSG counted;
  CMSG_convert_c_to_cmsg(name, &counted);
  VANT__switch result{false, false, {}};
  const int32_t status = arg_ftn_get_switch_(&counted, &minimum, &VANT__SWITCH_VALUE_MAX, &result.value);
  result.found = status == 0 || status == ARG_SWITCH_WITHOUT_VALUE;
  result.has_value = status == 0;
  return result;
}

bool VANT__given(const char* name, int32_t minimum) { return VANT__read_switch(name, minimum).found; }

void VANT__write_message(const char* text) {
  vant_write_console_record(text, static_cast<int32_t>(std::strlen(text)));
  // The empty record leaves a blank line after the message.
  vant_write_console_record("", 0);
}

// The device kind a DEVICE value names (ignoring case and trailing blanks), else the
// console.
int32_t VANT__device_kind(const CMSG& value) {
  std::string_view text(value.text, static_cast<size_t>(CMSG_bounded_length(value)));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // ASCII letters only: the names must not depend on the user's locale.
  const auto same = [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; };
  for (const VANT__device_name& device : VANT__DEVICES) {
    // Lengths are compared too, so "osfile  " matches once its blanks are cut, but "OS" does not
    // and falls through to the console. Only the typed text is raised to capitals, so names in the
    // table must be in capitals.
    if (std::equal(text.begin(), text.end(), device.name.begin(), device.name.end(), same)) {
      return device.kind;
    }
  }
  return LIST_KIND_CONSOLE;
}

void VANT__to_field(const CMSG& value, char* field, int32_t field_length) {
  cmsg_ftn_convert_cmsg_to_char_(&value, field, field_length);
}

}  // namespace

void vant_get_switches(int32_t* compile, int32_t* link, int32_t* erlst, char* file_name, int32_t* list,
                       int32_t* device_kind, char* device_name, char* directory, int32_t* status,
                       int32_t file_name_length, int32_t device_name_length, int32_t directory_length) {
  *status = VANT_SWITCHES_GOOD;
  // Blanked before the first possible return, so the field is defined even when the switches are
  // bad.
  std::memset(file_name, ' ', static_cast<size_t>(file_name_length));
  *compile = VANT__given("COMPILE", 1) ? 1 : 0;
  *link = VANT__given("LINK", 1) ? 1 : 0;
  if (*compile == 0 && *link == 0) {
    VANT__write_message("***ERROR*** NEITHER THE COMPILE OR LINK OPTION WAS SELECTED");
    *status = VANT_SWITCHES_BAD;
    return;
  }
  *erlst = VANT__given("ERLST", 1) ? 1 : 0;
  *list = VANT__given("LIST", 4) ? 1 : 0;

  *device_kind = LIST_KIND_CONSOLE;
  const VANT__switch device = VANT__read_switch("DEVICE", 3);
  if (device.has_value) *device_kind = VANT__device_kind(device.value);

  // Only these two kinds read NAME. For other kinds, or without a NAME value, device_name is not
  // written, so the caller must blank it beforehand, as vant_run does.
  if (*device_kind == LIST_KIND_REMOTE || *device_kind == LIST_KIND_FILE) {
    const VANT__switch name = VANT__read_switch("NAME", 1);
    if (name.has_value) {
      // Checked before the copy: 100 characters are accepted, 101 end the reading.
      if (name.value.length > VANT_DEVICE_NAME_MAX) {
        VANT__write_message("***ERROR*** THE OUTPUT DEVICE NAME HAS AN INVALID LENGTH");
        *status = VANT_SWITCHES_BAD;
        return;
      }
      VANT__to_field(name.value, device_name, device_name_length);
    }
  }

  std::memset(directory, ' ', static_cast<size_t>(directory_length));
  const VANT__switch dir = VANT__read_switch("DIR", 3);
  // An empty DIR value counts as none, so the environment variable is tried next. DIR with text
  // wins over the variable.
  if (dir.has_value && dir.value.length > 0) {
    VANT__to_field(dir.value, directory, directory_length);
  } else {
    CMSG variable;
    CMSG_convert_c_to_cmsg("VBATCH_DIRECTORY", &variable);
    int32_t maximum = L_SPEC;
    CMSG value;
    int32_t translated = 0;
    env_ftn_translate_variable_(&variable, &maximum, &value, &translated);
    // When the variable gives no value, the directory field keeps the blanks set above.
    if (translated == 0) VANT__to_field(value, directory, directory_length);
  }

  const int32_t first = 1;
  CMSG argument;
  // Read last, so a switch error is told before a missing file name. Any status other than 0
  // counts as no name.
  if (arg_ftn_get_argument_(&first, &VANT__SWITCH_VALUE_MAX, &argument) != 0) {
    VANT__write_message("***ERROR*** NO FILE NAME ");
    *status = VANT_SWITCHES_BAD;
    return;
  }
  VANT__to_field(argument, file_name, file_name_length);
}

void vant_toggle_error_listing(int32_t* mode) {
  // listing_mode is shared state and each call flips it, so a second call undoes the first. A run
  // makes the call once, before its compile loop, when ERLST was given.
  listing_mode = listing_mode == LISTING_MODE_FULL ? LISTING_MODE_ERRORS_ONLY : LISTING_MODE_FULL;
  *mode = listing_mode;
}
