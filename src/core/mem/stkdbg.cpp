// Stack-debug settings.
#include "core/mem/stkdbg.h"

#include "core/mach/mach.h"

// The settings live in one process-wide record that only the first STKDBG_init_module fills,
// overwriting any earlier shredding choice; STKDBG__reset_module clears started, so the next call
// fills it again.
STKDBG_state STKDBG__global_state{};

void STKDBG_init_module() {
  if (STKDBG__global_state.started) return;
  STKDBG__global_state.started = true;
  STKDBG__global_state.shredding = MACH__checking_level > 0 ? 1 : 0;
  for (int i = 0; i < 3; ++i) STKDBG__global_state.settings[i] = STKDBG_INITIAL_SETTINGS[i];
}

void STKDBG_set_shredding_state(bool flag) { STKDBG__global_state.shredding = flag ? 1 : 0; }

void STKDBG__reset_module() { STKDBG__global_state = STKDBG_state{}; }
