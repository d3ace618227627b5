// The sections built from the program symbol table: the dummy arguments, the label
// addresses and the symbol records.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "compiler/module/module_internal.h"
#include "core/error/error.h"

namespace {

bool MODULE__is_argument_type(int32_t type) {
  return (type >= SYM_TYPE_ENTITY && type <= SYM_TYPE_STRING) || type == SYM_TYPE_STR_ARRAY;
}

int64_t MODULE__held_to_int32(int64_t value) { return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX); }

// The element count of a symbol's dimensions. A dummy argument's dimensions allocate
// nothing, so nothing bounds their product: it is computed wide and held at the int32 limit
// after each step.
int32_t MODULE__element_count(const int32_t* attributes) {
  int64_t size = attributes[SYM_DIM1];
  if (attributes[SYM_DIM2] != 0) {
    size = MODULE__held_to_int32(size * attributes[SYM_DIM2]);
    if (attributes[SYM_DIM3] != 0) size = MODULE__held_to_int32(size * attributes[SYM_DIM3]);
  }
  return static_cast<int32_t>(size);
}

// Checks a count of the shared state against the room its section has.
int32_t MODULE__checked_count(int32_t count, int32_t maximum, const char* what) {
  if (count < 0 || count > maximum) {
    ERROR_internal(__FILE__, __LINE__, "%s count %d outside 0 to %d", what, count, maximum);
  }
  return count;
}

}  // namespace

void module_write_arguments(MODULE_output* output) {
  const int32_t count =
      MODULE__checked_count(compiler_state.argument_count, MODULE_ARGUMENT_MAXIMUM, "argument");
  int32_t section[1 + 2 * MODULE_ARGUMENT_MAXIMUM] = {count};
  int32_t stored = 0;
  MODULE__for_each_program_symbol([&](const char*, const int32_t* attributes) {
    const int64_t k = -int64_t{attributes[SYM_VALUE]};
    if (stored == count || !MODULE__is_argument_type(attributes[SYM_TYPE]) || k < 1 || k > count) return;
    // Pair k sits at words 2k and 2k + 1 of the section, the count word being word 1.
    section[2 * k - 1] = attributes[SYM_TYPE];
    section[2 * k] = MODULE__element_count(attributes);
    ++stored;
  });
  MODULE__put_words(output, section, 1 + 2 * count);
}

void module_write_labels(MODULE_output* output) {
  const int32_t count = MODULE__checked_count(compiler_state.label_count, LABEL_MAXIMUM, "label");
  int32_t section[1 + LABEL_MAXIMUM] = {count};
  MODULE__for_each_program_symbol([&](const char*, const int32_t* attributes) {
    const int64_t label = std::llabs(int64_t{attributes[SYM_DIM1]});
    if (attributes[SYM_TYPE] == SYM_TYPE_LABEL && label >= 1 && label <= count)
      section[label] = attributes[SYM_VALUE];
  });
  MODULE__put_words(output, section, 1 + count);
}

void module_write_symbols(MODULE_output* output) {
  MODULE__for_each_program_symbol([output](const char* name, const int32_t* attributes) {
    if (!SYM_is_listed_type(attributes[SYM_TYPE])) return;
    const int32_t address = attributes[SYM_VALUE];
    // Dummy argument k (address -k) is written as -(2k + 1): its slot in the argument
    // block, which its kind-6 code records carry, negated.
    const int32_t written = address < 0 ? static_cast<int32_t>(2 * int64_t{address} - 1) : address;
    const int32_t words[] = {attributes[SYM_TYPE], attributes[SYM_DIM1], attributes[SYM_DIM2],
                             attributes[SYM_DIM3], written};
    MODULE__put_name(output, name);
    MODULE__put_words(output, words, static_cast<int32_t>(std::size(words)));
  });
}
