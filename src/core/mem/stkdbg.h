// Stack-debug settings, started by the storage manager; nothing reads them yet.
#pragma once

#include <cstdint>

struct STKDBG_state {
  uint8_t shredding;
  int32_t settings[3];
  bool started;
};

inline constexpr int32_t STKDBG_INITIAL_SETTINGS[3] = {512, 0, 20};

extern STKDBG_state STKDBG__global_state;

void STKDBG_init_module();
void STKDBG_set_shredding_state(bool flag);
// Test support: back to "not started".
void STKDBG__reset_module();
