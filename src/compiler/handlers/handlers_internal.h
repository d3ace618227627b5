// Shared by the statement handlers: the call's operands, generated labels and the nesting
// records.
#pragma once

#include <cstdint>

#include "compiler/state/compiler_state.h"

// Stack index of the call's first operand pair (op2 pairs below the top).
int32_t HANDLERS__first_operand();
int32_t HANDLERS__operand_count();

// A new label number (label_count + 1); above 1000 error 109 when `checked`.
int32_t HANDLERS__new_label_number(bool checked);
// Enters the generated label "nnnnXY" (n the number right-justified in 4 columns) with
// label number `label`, no address; returns its symbol number, 0 when it could not be
// entered. The label becomes the current symbol.
int32_t HANDLERS__generated_label(int32_t number, const char suffix[2], int32_t label);
// The label symbol becomes the current symbol; false for 0.
bool HANDLERS__fetch_label(int32_t symbol);
// Its label number (|dim1|) and address (value).
int32_t HANDLERS__label_number(int32_t symbol);

void HANDLERS__do(const int32_t* registers, int32_t* status);
void HANDLERS__call(int32_t* status);
void HANDLERS__return(int32_t* status);
void HANDLERS__ifthen(int32_t* status);
void HANDLERS__else(int32_t* status);
void HANDLERS__endif(int32_t* status);
void HANDLERS__elseif(int32_t* status);
void HANDLERS__reset_do();
void HANDLERS__reset_if();
