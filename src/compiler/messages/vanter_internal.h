// Helpers shared by the message routines.
#pragma once

#include <cstdint>

// The line number of messages: the shared line number truncated.
int32_t VANTER__line_number();
// Counts error 102 when the message line could not be written, then the error itself.
void VANTER__count(int32_t write_status, int32_t number);
