// Pass control of one compile: the four passes in order and the work files they hand on.
#include "compiler/driver/compile_passes.h"

#include "compiler/codegen/codegen.h"
#include "compiler/codelist/codelist.h"
#include "compiler/declarations/declarations.h"
#include "compiler/definitions/definitions.h"
#include "compiler/grammar/grammar.h"
#include "compiler/handlers/handlers.h"
#include "compiler/icode/icode.h"
#include "compiler/lexer/lexer.h"
#include "compiler/module/module.h"
#include "compiler/parser/parser.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/state/state.h"

namespace {

// The file number is worked out at each call from the unit base parameter plus the offset, so
// reopening a slot leads back to the same work file only while that base is unchanged.
void COMPILE__open_work_file(int32_t slot, int32_t offset) {
  const int32_t file_number = sys_parameter(SYS_PARAMETER_UNIT_BASE) + offset;
  int32_t unused = 0;
  fm_ftn_open(&slot, &file_number, " ", &FM_MODE_UPDATE, &unused, 1);
}

void COMPILE__close_slot(int32_t slot) {
  int32_t unused = 0;
  fm_ftn_close(&slot, &unused);
}

bool COMPILE__fatal() { return compiler_state.fatal_flag != 0; }

}  // namespace

void pass_end_hook() {}

// The order matters to the caller: when the definitions cannot be loaded, the symbol table has not
// been set up and neither work file has been opened.
void compile_open_files(int32_t* status) {
  compiler_state_reset_program();
  definitions_load(status);
  // Only a negative status is a failure. A positive one is cleared below, because pass 1 and
  // compile_passes stop on any non-zero value.
  if (*status < 0) return;
  *status = 0;
  symtab_init_program();
  COMPILE__open_work_file(COMPILER_INTERMEDIATE_SLOT, COMPILER_INTERMEDIATE_OFFSET);
  COMPILE__open_work_file(COMPILER_OBJECT_SLOT, COMPILER_OBJECT_OFFSET);
}

void ic_reopen() { COMPILE__open_work_file(COMPILER_INTERMEDIATE_SLOT, COMPILER_INTERMEDIATE_OFFSET); }

void compile_pass_declarations(int32_t* status) {
  compile_open_files(status);
  if (*status != 0) return;
  compiler_state.option_bits = 0;
  for (;;) {
    source_read_line();
    // Tested before the dispatch, so the end of the source is never handed on as a declaration.
    if (compiler_state.source_state == SOURCE_STATE_END) break;
    int32_t more = DECL_MORE_DECLARATIONS;
    declaration_dispatch(&more);
    if (more == DECL_FIRST_EXECUTABLE) break;
  }
  // Pass 2 begins with the line still in the buffer (nothing, at the end of the source).
  compiler_state.pushback_flag = 1;
  pass_end_hook();
}

void compile_pass_statements() {
  ic_reopen();
  // A source that ended during pass 1 has no line left to read, but the end record below is still
  // written.
  if (compiler_state.source_state != SOURCE_STATE_END) {
    for (;;) {
      source_read_line();
      if (compiler_state.source_state == SOURCE_STATE_END) break;
      statement_parse();
      if (listing_mode == LISTING_MODE_CODE) codelist_statement_listing();
      // A fatal error ends the reading but not the pass: the end record still closes the
      // intermediate file.
      if (COMPILE__fatal()) break;
    }
  }
  ic_write_end_record();
  pass_end_hook();
}

void codegen_open(int32_t* status) {
  // A failed directory read does not cut the opening short. The remaining steps still run, so
  // codegen_close serves both outcomes.
  definitions_read_directory(grammar_directory(), status);
  grammar_clear_cache();
  codegen_pass_start();
  handlers_reset();
  ic_reopen();
  ic_input_start();
}

void codegen_close() {
  COMPILE__close_slot(COMPILER_INTERMEDIATE_SLOT);
  FM_position end{};
  // The object slot stays open, since pass 4 still works with that file; only its end position is
  // kept here.
  fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &end);
  compiler_state.object_end = {end.block, end.word};
}

void compile_pass_codegen(int32_t* status) {
  codegen_open(status);
  // Without the grammar directory every statement would run a grammar read from the
  // wrong place of the file: nothing is translated and the compile fails.
  if (*status < 0) {
    codegen_close();
    return;
  }
  // The flag is tested again before each record, so a fatal error raised by one statement stops
  // the translation before the next is read.
  while (!COMPILE__fatal()) {
    int32_t kind = 0;
    codegen_next_record(&kind);
    if (kind == CG_RECORD_END) {
      // Not after an input that ended before its end record.
      if (!COMPILE__fatal()) compile_end_checks();
      break;
    }
    if (kind == CG_RECORD_STATEMENT) codegen_statement();
    else label_define();
  }
  codegen_close();
}

void compile_pass_final(int32_t* status) {
  *status = 0;
  if (listing_mode != LISTING_MODE_ERRORS_ONLY) symbol_listing();
  compile_summary();
  if (listing_mode == LISTING_MODE_CODE) {
    codelist_object_listing();
    listing_mode = LISTING_MODE_FULL;
  }
  if (compiler_state.error_count > 0) return;
  // A source whose reading failed ended early: its module would be of the lines read so far.
  if (compiler_state.source_failure < 0) {
    *status = compiler_state.source_failure;
    return;
  }
  module_write(status);
  if (*status < 0) return;
  COMPILE__close_slot(COMPILER_OBJECT_SLOT);
}

// Errors that are only counted do not stop the sequence, so later passes can report more of them.
// After a fatal error the status may still be 0, and the caller learns of the failure from the
// error count.
void compile_passes(int32_t* status) {
  compile_pass_declarations(status);
  if (*status != 0) return;
  if (!COMPILE__fatal()) compile_pass_statements();
  if (!COMPILE__fatal()) {
    compile_pass_codegen(status);
    if (*status < 0) return;
  }
  if (!COMPILE__fatal()) compile_pass_final(status);
}
