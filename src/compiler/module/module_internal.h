// What the module writer's sources share: the fields of a module file, written as
// little-endian bytes whatever the host through the numbered file routines (the first
// failure is kept in the output's status and stops further writes), and the walk over the
// program symbols in table order.
#pragma once

#include <cstdint>

#include "compiler/module/module.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"

void MODULE__put_halfword(MODULE_output* output, int16_t value);
void MODULE__put_words(MODULE_output* output, const int32_t* words, int32_t count);
void MODULE__put_word(MODULE_output* output, int32_t word);
// A symbol name: its 6 characters and two zero bytes.
void MODULE__put_name(MODULE_output* output, const char* name);

// Calls visit(name, attributes) for every program symbol in the order it was entered.
template <typename Visit>
void MODULE__for_each_program_symbol(Visit visit) {
  int32_t cursor = 0;
  for (;;) {
    char name[SYM_NAME_BYTES];
    int32_t attributes[SYM_ATTRIBUTE_COUNT];
    int32_t number = 0;
    symtab_next_program(&cursor, name, attributes, &number);
    if (number == 0) return;
    visit(static_cast<const char*>(name), static_cast<const int32_t*>(attributes));
  }
}
