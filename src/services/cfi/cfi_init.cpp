// Start-up and shut-down of the file layer, and the defaults of its settings record.
#include <cstring>

#include "core/mach/mach.h"
#include "services/cfi/cfi_channel.h"
#include "services/cfi/cfi_layer.h"
#include "services/env/env.h"
#include "services/ud/ud.h"

namespace {

// Brings the file layer up and down around the shared record cfiCom and the channel table fcbTbl.
// Both start routes, fm1900_ and CFI__start_implicitly, run through fm1905_, which sets defaults,
// lets KORA_OPTION change them, starts the OS layer and sets the initialised flag last. That flag
// makes a second start return 0 and a shut-down without a start do nothing. Shut-down closes the
// channels while the OS layer still runs, then clears the flag.
constexpr int32_t ROUTINE_START = 1900;
constexpr int32_t ROUTINE_INITIALISE = 1905;
constexpr char NATIVE_NAME[] = "NATIVE";
constexpr int16_t SETTING13_DEFAULT = 4;

// KORA_OPTION's value, cut to the room of a counted string.
void read_options() {
  const char* value = ENV_translate_variable("KORA_OPTION");
  if (value == nullptr) return;
  CMSG options;
  // The length is capped at L_SPEC so the copy fits; the text gets no closing zero, as the length
  // field marks its end.
  const size_t length = strnlen(value, L_SPEC);
  std::memcpy(options.text, value, length);
  options.length = static_cast<int32_t>(length);
  CFI__apply_options(&options);
}

}  // namespace

// Names and setting13 are filled only where still empty or zero, so values stored through fm1921_
// before start-up survive. The table is overwritten without closing anything, so no channel may be
// open here.
void fmInit() {
  cfiCom.prefix[0] = '$';
  cfiCom.prefix[1] = '!';
  cfiCom.prefix[2] = '>';
  CFI_text<16>& third = cfiCom.names[2];
  if (third.length == 0) std::memset(third.text, ' ', sizeof third.text);
  CFI_text<16>& fourth = cfiCom.names[3];
  if (fourth.length == 0) {
    std::memcpy(fourth.text, NATIVE_NAME, sizeof NATIVE_NAME - 1);
    // Six letters are copied without the closing zero, so the length becomes 6.
    fourth.length = sizeof NATIVE_NAME - 1;
  }
  if (cfiCom.setting13 == 0) cfiCom.setting13 = SETTING13_DEFAULT;
  // Free entries point at the shared null block, the same mark that release puts back after a
  // close.
  for (fmFcb*& entry : fcbTbl) entry = &CFI_nullfcb;
}

void fm1905_(const int32_t* mode, const int32_t* /*unused*/, int32_t* status) {
  if (CFI__initialised()) {
    *status = 0;
    return;
  }
  MACH_init_module();
  fmInit();
  cfiCom.init_mode = static_cast<int16_t>(*mode);
  // Must follow fmInit, so that the options have the last word over the defaults.
  read_options();
  const int32_t os_status = udInit();
  // The flag is still clear here, so a later call repeats the whole start.
  if (os_status < 0) {
    *status = os_status;
    return;
  }
  // Or-ed in, because read_options may already have set other bits of flags.
  cfiCom.flags |= CFI_FLAG_INITIALISED;
  *status = 0;
  CFI__debug_hook(ROUTINE_INITIALISE, status);
}

void fm1900_(int32_t* status) {
  if (CFI__initialised()) {
    *status = 0;
    return;
  }
  const int32_t mode = CFI_INIT_MODE_STARTUP;
  fm1905_(&mode, &mode, status);
  // A true hook leaves the status texts unregistered; a failed start does not, so its status can
  // still be turned into text.
  if (CFI__debug_hook(ROUTINE_START, status)) return;
  CFI__init_error_decoder();
}

// Unlike fm1900_, this route does not consult the hook for routine 1900.
int32_t CFI__start_implicitly() {
  const int32_t mode = CFI_INIT_MODE_STARTUP;
  int32_t status = 0;
  fm1905_(&mode, &mode, &status);
  CFI__init_error_decoder();
  return status;
}

void fm1901_(int32_t* status) {
  // Without a start the caller's status is left as it was.
  if (!CFI__initialised()) return;
  // A protected channel whose keeping close fails is reported, not passed over.
  *status = fmReset(1);
  // Comes after fmReset, whose closes still go through the OS layer.
  udTerm();
  cfiCom.flags &= static_cast<int16_t>(~CFI_FLAG_INITIALISED);
}

void CFI__reset_module() {
  for (int32_t channel = 0; channel < CFI_CHANNEL_COUNT; ++channel) {
    // The block is looked up afresh for each channel, since closing a listing can also release its
    // sub-listings on other channels.
    if (fmFcb* block = CFI__open_block(channel)) fmClose(block, CFI_DISCARD);
  }
  for (fmFcb*& entry : fcbTbl) entry = nullptr;
  // The saved system error belongs to the OS layer.
  const int32_t saved_system_error = cfiCom.saved_system_error;
  cfiCom = CFI_common{0, 0, 0, 0, 0, 0, {}, {}, {'$', '!', '>'}, saved_system_error};
  CFI__forget_error_decoder();
}
