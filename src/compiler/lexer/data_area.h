// The data-area allocator that the declarations, the operand scan and the code generator
// share: addresses are handed out upwards from 0 in data_size.
#pragma once

#include <cstdint>

// address := data_size; data_size grows by words + 2 x doubles, plus (characters - 1) / 4 + 1
// words when characters is not 0. A size that is not positive, or outside the int32 range,
// is error 101 ("Data area overflow.").
void data_alloc(int32_t characters, int32_t words, int32_t doubles, int32_t* address);
