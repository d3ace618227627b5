// Record tables: named in-memory files of records whose layout is declared by a
// format of type letters. Up to 32 tables at once, each identified by a key of
// three words; records of at most 16 fields and 1024 words, written and read in
// sequence, repositioned, and optionally indexed, sorted and searched.
//
// By-reference routines: the table number, counts and statuses are int32 cells;
// every routine reports a file-layer status (cfi.h): 0 is success. A table number
// outside 0..31 or an empty slot gives -14.
//
// Field buffers: one per field of the format, in order. A fixed field's buffer
// holds exactly its bytes (a C field with a count: its length word, then the
// characters); a variable C field's buffer is a CMSG (at most L_SPEC characters);
// a variable V field's buffer is a count word followed by that many words.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/cmsg/cmsg_record.h"

inline constexpr int32_t VFM_TABLE_COUNT = 32;
inline constexpr int32_t VFM_MAX_FIELDS = 16;
inline constexpr int32_t VFM_MAX_RECORD_WORDS = 1024;  // with the length word

// Modes of a table.
inline constexpr int32_t VFM_MODE_ORDINARY = 1;
inline constexpr int32_t VFM_MODE_KEEP = 2;    // kept by vfmDelete and vfmFreeAll
inline constexpr int32_t VFM_MODE_REOPEN = 3;  // vfmCreate: rewind an existing table

// Type codes of the format letters.
inline constexpr int32_t VFM_TYPE_A = 1;
inline constexpr int32_t VFM_TYPE_C = 2;
inline constexpr int32_t VFM_TYPE_I = 3;
inline constexpr int32_t VFM_TYPE_U = 4;
inline constexpr int32_t VFM_TYPE_E = 5;
inline constexpr int32_t VFM_TYPE_R = 6;
inline constexpr int32_t VFM_TYPE_J = 7;
inline constexpr int32_t VFM_TYPE_L = 8;
inline constexpr int32_t VFM_TYPE_V = 9;

// result: the table number, or a status.
void vfmCreate(const int32_t key[3], const int32_t* mode, const CMSG* format, int32_t* result);
// Appends a record, or rewrites the current one when it has the same length.
void vfmPutRec(const int32_t* table, int32_t* status, std::initializer_list<const void*> buffers);
// Reads the next record; -23 at the end.
void vfmGetRec(const int32_t* table, int32_t* status, std::initializer_list<void*> buffers);
// Rewrites the record just read; -123 when none was read.
void vfmRewrite(const int32_t* table, int32_t* status, std::initializer_list<const void*> buffers);

void vfmRewind(const int32_t* table, int32_t* status);
void vfmToEnd(const int32_t* table, int32_t* status);
// position: (current / 65536, current modulo 65536).
void vfmTell(const int32_t* table, int32_t position[2], int32_t* status);
// Moves to record position[0] * 65536 + position[1]; beyond the count: -23.
void vfmSeek(const int32_t* table, const int32_t position[2], int32_t* status);

void vfmIndex(const int32_t* table, int32_t* status);
// keys: a count k, then k field numbers from 1, negative for descending order.
void vfmSort(const int32_t* table, const int32_t* keys, int32_t* status);
// value: a buffer laid out like a record. result: 1 when a record's field equals
// the value's (it becomes the current record), 0 when none does, or a status.
void vfmFind(const int32_t* table, const int32_t* field, const void* value, int32_t* result);
// Two records (each from its length word) by the keys of the last vfmSort.
int32_t vfmCompare(const int32_t* record_a, const int32_t* record_b);

// Frees a table unless its mode is VFM_MODE_KEEP.
void vfmDelete(const int32_t* table, int32_t* status);
// Frees the table of the key whatever its mode; none: -1.
void vfmDeleteKey(const int32_t key[3], int32_t* status);
void vfmDeleteAll();
void vfmFreeAll();

// Tests: forgets every table without freeing (after a storage-manager reset).
void VFM__reset_module();
