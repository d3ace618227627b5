// Declarations: pass 1 reads the declaration statements at the head of a source (NUMBER,
// ENTITY and STRING declarations, DATA, the options statement and PROC) up to the first
// executable statement. They allocate the data area, write the object file's data records
// and enter the program symbols. Also the program-area allocator of passes 2 and 3 (the
// data-area allocator is compiler/lexer/data_area.h).
//
// Statuses: 0 good, -1 the statement is abandoned (its error has been reported, or no
// message is due). Dimension and bound arrays hold three words.
#pragma once

#include <cstdint>
#include <limits>

#include "compiler/state/compiler_state.h"

inline constexpr int32_t DECL_MORE_DECLARATIONS = 1;
inline constexpr int32_t DECL_FIRST_EXECUTABLE = 2;
inline constexpr int32_t DECL_DIMENSION_MAXIMUM = 3;
inline constexpr int32_t DECL_ARGUMENT_MAXIMUM = 25;

// Handles the pass-1 line in the line buffer; *more := DECL_FIRST_EXECUTABLE when it is the
// first executable statement (it is left for pass 2), else *more is left alone.
void declaration_dispatch(int32_t* more);

// The statements, with the keyword (and its slash) as the current token.
void number_declaration();
void data_statement();
void proc_statement();
void options_statement();

// One name with up to 3 dimensions in parentheses; the name is left in the token text.
void declared_name_parse(int32_t* count, int32_t* dims, int32_t* status);
// Enters the name in the token text as a variable of the type, allocating its data.
void declare_variable(int32_t type, int32_t count, const int32_t* dims, int32_t* status);

// A DATA item: a name with up to 3 subscripts, each h or l..h; the name is left in the token
// text.
void data_target_parse(int32_t* count, int32_t* upper, int32_t* lower, int32_t* status);
// Up to n signed numeric constants, each written as the initial value at address, address + 2,
// ... A token that ends the list early is left for the next read of the declarations.
void data_values(int32_t n, int32_t address, int32_t* status);
// The dimensions of a symbol, without the length of a declared string array.
void symbol_dimensions(int32_t type, int32_t number, int32_t* count, int32_t* dims);

// Error 106, for prog_alloc.
void DECL__program_overflow();
// program_counter grows by words + 2 x doubles, plus (characters - 1) / 4 + 1 words when
// characters is not 0; a size that is not positive, or beyond the int32 range, is error 106.
// Inline: code generation counts every word it emits.
inline void prog_alloc(int32_t characters, int32_t words, int32_t doubles) {
  int64_t size = int64_t{compiler_state.program_counter} + words + 2 * int64_t{doubles};
  if (characters != 0) size += (characters - 1) / 4 + 1;
  if (size <= 0 || size > std::numeric_limits<int32_t>::max()) DECL__program_overflow();
  compiler_state.program_counter = static_cast<int32_t>(size);
}
