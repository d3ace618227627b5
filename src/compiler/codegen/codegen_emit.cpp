// Object records of the code generator: code words, references, inline constants and the
// temporaries of the data area.
#include <cstdlib>
#include <cstring>

#include "compiler/codegen/codegen_internal.h"
#include "compiler/declarations/declarations.h"
#include "compiler/lexer/data_area.h"
#include "compiler/messages/vanter.h"
#include "services/fm/fm.h"
#include "services/fm/fm_word_run.h"

// Writes object records and advances the program counter or data size by what each record will
// occupy, so the two must change together. Records go straight to the object file or, between
// CG__gather_object_records and CG__write_object_records, into a run written in one go.
// Temporaries are allocated in the data area, and the string ones are kept in this table for
// reuse. codegen_pass_start must run first, as it marks the table's entries unallocated.
CG_string_temporary string_temporary[CG_STRING_TEMP_COUNT];

namespace {

FM_word_run gathered_records{COMPILER_OBJECT_SLOT};
bool gathering = false;

// code_words is the size in the final code, not the record's: a call reference is a two-word
// record but takes four code words.
void CG__code_record(int32_t kind, int32_t body, int32_t code_words) {
  const int32_t record[2] = {kind, body};
  object_write_words(record, 2);
  prog_alloc(0, code_words, 0);
}

struct CG__record {
  int32_t kind;
  int32_t body;
};

// a >= 0: [3, a]; a dummy argument -k: [6, 2k + 1].
CG__record CG__data_ref(int32_t address) {
  if (address >= 0) return {OBJECT_CODE_DATA_ADDRESS, address};
  // Argument -3 gives 2 * 3 + 1 = 7. The 64-bit product keeps the multiplication from overflowing.
  return {OBJECT_CODE_ARGUMENT, static_cast<int32_t>(-2 * int64_t{address} + 1)};
}

int32_t CG__fresh_string_temp() {
  int32_t address = 0;
  data_alloc(CG_STRING_TEMP_LENGTH, 2, 0, &address);
  const int32_t record[2] = {OBJECT_DATA_STRING, CG_STRING_TEMP_LENGTH};
  object_write_words(record, 2);
  return address;
}

}  // namespace

void object_write_words(const int32_t* words, int32_t count) {
  if (gathering) gathered_records.append(words, count);
  else fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &count, words);
}

void CG__gather_object_records() { gathering = true; }

void CG__write_object_records() {
  // Flushed before direct writing resumes, so the records keep their order in the file.
  gathered_records.flush();
  gathering = false;
}

void code_emit(int32_t word) { CG__code_record(OBJECT_CODE_WORD, word, 1); }

void code_emit_data_ref(int32_t address) {
  const CG__record ref = CG__data_ref(address);
  CG__code_record(ref.kind, ref.body, 2);
}

// The opcode's record and the reference's in one transfer.
void code_emit_op_ref(int32_t opcode, int32_t address) {
  const CG__record ref = CG__data_ref(address);
  const int32_t records[4] = {OBJECT_CODE_WORD, opcode, ref.kind, ref.body};
  object_write_words(records, 4);
  // One word for the opcode and two for the reference, as if the two had been emitted separately.
  prog_alloc(0, 1, 0);
  prog_alloc(0, 2, 0);
}

void code_emit_counted(int32_t n, const int32_t* list) {
  // The count comes first, so an empty list still emits one word, 0.
  code_emit(n);
  for (int32_t i = 0; i < n; ++i) code_emit(list[i]);
}

void code_emit_label_ref(int32_t label_number) { CG__code_record(OBJECT_CODE_LABEL, label_number, 2); }

void code_emit_call_ref(int32_t entry) { CG__code_record(OBJECT_CODE_CALL, entry, 4); }

void code_emit_double(double value) {
  int32_t record[3] = {OBJECT_CODE_CONSTANT, 0, 0};
  static_assert(sizeof value == 2 * sizeof(int32_t));
  std::memcpy(&record[1], &value, sizeof value);
  object_write_words(record, 3);
  prog_alloc(0, 0, 1);
}

void codegen_pass_start() {
  for (CG_string_temporary& temp : string_temporary) temp = {-1, false};
  codegen_statement_state = {};
  // Drops records left by a pass that stopped while gathering, so they cannot enter this one's
  // object file.
  gathered_records.discard();
  gathering = false;
}

void CG__free_string_temps() {
  // The addresses stay, so later requests reuse the same storage instead of enlarging the data
  // area.
  for (CG_string_temporary& temp : string_temporary) temp.in_use = false;
}

void string_temp_alloc(int32_t* address) {
  for (CG_string_temporary& temp : string_temporary) {
    if (temp.address >= 0 && temp.in_use) continue;
    if (temp.address < 0) temp.address = CG__fresh_string_temp();
    temp.in_use = true;
    *address = temp.address;
    return;
  }
  *address = CG__fresh_string_temp();
}

void vector_temp_alloc(int32_t n, int32_t* address) {
  // One word plus n doubles, 1 + 2n words in all: n = 3 takes 7.
  data_alloc(0, 1, n, address);
  const int32_t record[2] = {OBJECT_DATA_VECTOR, n};
  object_write_words(record, 2);
}

int32_t CG__numeric_temp() {
  int32_t address = 0;
  data_alloc(0, 2, 0, &address);
  object_write_words(&OBJECT_DATA_NUMBER, 1);
  return address;
}

int32_t CG__entity_temp() {
  int32_t address = 0;
  data_alloc(0, 1, 0, &address);
  object_write_words(&OBJECT_DATA_ENTITY, 1);
  return address;
}
