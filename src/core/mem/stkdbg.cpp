#include "core/mem/stkdbg.h"

STKDBG_state STKDBG__global_state{};
void STKDBG_init_module() {}
void STKDBG_set_shredding_state(bool) {}
void STKDBG__reset_module() {}
