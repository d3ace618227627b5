// The four passes of one compile and the routines that open, hand over and close the
// work files between them. Every pass talks to the others only through the shared
// compiler state (compiler/state/compiler_state.h) and the work files.
//
// A compile always runs from its start: nothing writes a checkpoint of the compiler's
// state, and the memory image such a checkpoint would reload does not exist here, so
// there is no routine that restores one (nor its hook).
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Runs the passes; status is that of pass 1 when it failed, else that of pass 4 (or of
// pass 3 when the grammar directory could not be read). Passes 2 to 4 run only while
// the fatal flag is 0.
void compile_passes(int32_t* status);

// Pass 1: the declarations up to the first executable statement, which stays in the line
// buffer for pass 2. status: 0, or the negative status of compile_open_files.
void compile_pass_declarations(int32_t* status);
// Pass 2: every executable statement into intermediate code, then the end record.
void compile_pass_statements();
// Pass 3: the intermediate code into object records. status: 0, or the negative status
// of a definitions file whose grammar directory cannot be read (nothing is translated).
void compile_pass_codegen(int32_t* status);
// Pass 4: symbol listing, summary line and, without errors, the compiled module.
// status: that of module_write, 0 when none was written.
void compile_pass_final(int32_t* status);

// The per-program start of pass 1: the counters and tables of the program reset, the
// definitions loaded once per run, the intermediate and object work files opened.
void compile_open_files(int32_t* status);
// The intermediate work file opened again on its slot, positioned at its start.
void ic_reopen();
// Start of pass 3 (grammar directory, grammar cache, temporaries, nesting, intermediate
// file at its start) and its end (intermediate file closed, end of the object file kept).
void codegen_open(int32_t* status);
void codegen_close();
// Called at the end of passes 1 and 2; does nothing.
void pass_end_hook();

// Listing lines of the compile.
void compile_banner(const CMSG* specification);
void compile_summary();
void symbol_listing();
