#pragma once
// Floating-point exceptions. The hardware never traps here: fpinit_ masks every
// exception (denormals too). Code that computes a double from outside input runs
// the computation through KOFPE_checked, which tests the exception flags afterwards
// and reports a divide by zero, invalid operation or overflow through KOFPE_message
// with a 0.0 result, as a trapping unit's filter would.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/cmsg/cmsg_record.h"

// Reporting modes, chosen once per run from KORA_CONTINUE_ON_FPE.
inline constexpr int32_t KOFPE_MODE_IGNORE = 1;
inline constexpr int32_t KOFPE_MODE_NOTE = 2;  // the default
inline constexpr int32_t KOFPE_MODE_NOTE_AND_HOOKS = 3;
inline constexpr int32_t KOFPE_MODE_FATAL = 4;

// Resets the floating-point environment (flags clear, all exceptions masked); on
// the first call also reads the mode. Also the error module's signal resetter.
void fpinit_();

// Reports one floating-point exception by the mode: notes and log lines, the
// error-report hooks, or error number 8 raised.
void KOFPE_message(const char* text);
// By-reference form: at most 132 characters of the counted text.
void fpe_message_(const CMSG* text);

// Sets the mode and returns the previous one.
int32_t KOFPE_force_note_flag(int32_t mode);
// Disable switches reporting off (mode 1), remembering the mode; enable restores it.
void KOFPE_disable_fpe_errors();
void KOFPE_enable_fpe_errors();

// Nothing to mend on this machine: the value comes back unchanged.
double int_overflow_to_zero_(const double* value);
void double_nan_to_zero_();

// Lets tests start the module afresh (mode not yet read, count 0).
void KOFPE__reset_module();

// Runs compute(context) with cleared exception flags and reports an exception it
// raised; result 0.0 after a report. Kept out of line so the computation cannot be
// moved across the flag tests.
double KOFPE__checked_call(double (*compute)(const void* context), const void* context);

// Checked arithmetic: KOFPE_checked([&] { return a / b; }) gives a / b, or 0.0
// after reporting "Floating Point Divide by Zero", "Floating Point Invalid
// Operation" or "Floating Point Overflow".
template <class Compute>
double KOFPE_checked(Compute&& compute) {
  using Callable = std::remove_reference_t<Compute>;
  return KOFPE__checked_call(
      [](const void* context) {
        return static_cast<double>((*static_cast<Callable*>(const_cast<void*>(context)))());
      },
      std::addressof(compute));
}
