// The checks of a definitions source before it is assembled: every limit of the
// compiler's grammar interpreter, the codes and types that the compiler fixes, and names
// that the compiler can find. A file that passes never makes the interpreter report an
// internal error.
#pragma once

#include <istream>
#include <vector>

#include "definitions_model.h"

namespace lang {

inline constexpr int32_t AREA_ITEMS = 100;
inline constexpr int32_t AREA_JUMPS = 20;
inline constexpr int32_t REGISTERS = 15;
inline constexpr int32_t COLLECTED_WORDS = 42;
inline constexpr int32_t EMITTED_WORDS = 48;
inline constexpr int32_t PACK_BITS = 16;

// false when anything is refused; each refusal in `problems` with the line it is about.
bool check_definitions(const Definitions& definitions, std::vector<Problem>* problems);

// false (one problem of line 0 naming them) when the language lacks an entry whose code
// the compiler fixes: the declarations, OPTION, CALL, DO, IF, IFTHEN, ELSEIF, ELSE, ENDIF
// and RETURN. Without them no program compiles.
bool check_fixed_entries(const Definitions& definitions, std::vector<Problem>* problems);

// A source as velt_definitions takes it: its lines read, then both checks above.
bool read_checked_source(std::istream& source, Definitions* definitions,
                         std::vector<Problem>* problems);

}  // namespace lang
