// Checked arithmetic: the exception flags take the place of hardware traps.

#include <cfenv>

#include "core/fpe/fpe.h"

namespace {

const char* KOFPE__exception_text(int raised) {
  if (raised & FE_DIVBYZERO) return "Floating Point Divide by Zero";
  if (raised & FE_INVALID) return "Floating Point Invalid Operation";
  return "Floating Point Overflow";
}

}  // namespace

double KOFPE__checked_call(double (*compute)(const void* context), const void* context) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const double result = compute(context);
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return result;
  // Reset as a trap filter would before reporting; the result becomes 0.0.
  fpinit_();
  KOFPE_message(KOFPE__exception_text(raised));
  return 0.0;
}
