// The linker's state of one link: the run record shared by every linker routine, the
// work files that carry the image, the module table and the reference list, and the
// records that travel between loading, resolving and writing the executable.
//
// The error count is 0, a count of errors, or -1 after a fatal error; the output type is
// 0 (no executable), 6 or 16.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/fm/fm.h"
#include "services/module_format/module_format.h"
#include "services/state/state.h"
#include "services/wf/wf.h"

// Work files of one link: slot and file number (unit base plus the offset).
inline constexpr int32_t LINK_IMAGE_SLOT = FM_CODE_SLOT;
inline constexpr int32_t LINK_IMAGE_OFFSET = FM_CODE_OFFSET;
inline constexpr int32_t LINK_MODULE_TABLE_SLOT = FM_TABLE_SLOT;
inline constexpr int32_t LINK_MODULE_TABLE_OFFSET = FM_TABLE_OFFSET;
inline constexpr int32_t LINK_REFERENCE_SLOT = 2;
inline constexpr int32_t LINK_REFERENCE_OFFSET = 41;

// File types (that of the source is MODULE_SOURCE_TYPE).
inline constexpr int32_t LINK_EXECUTABLE_TYPE = 6;  // .vex from a universal main module
inline constexpr int32_t LINK_INTERACTIVE_EXECUTABLE_TYPE = 16;
inline constexpr int32_t LINK_SEARCH_LIST_TYPE = 50;  // VEI.SEA
inline constexpr int32_t LINK_NO_OUTPUT = 0;

// The revision written into the executable is MODULE_REVISION.
inline constexpr int32_t LINK_OLDEST_REVISION = 5;  // this and older: "pre-V10"
inline constexpr int32_t LINK_LABEL_LIMIT = 1000;
inline constexpr int32_t LINK_EXTERNAL_LIMIT = 50;
inline constexpr int32_t LINK_PROGRAM_NAME_MAX = 55;
// Data words of one module, and words of the whole image: far beyond any real program,
// they keep a forged header from making the linker take gigabytes.
inline constexpr int32_t LINK_DATA_SIZE_LIMIT = 1 << 24;
inline constexpr int32_t LINK_IMAGE_SIZE_LIMIT = 1 << 25;
inline constexpr int32_t LINK_WORD_BYTES = 4;
inline constexpr int32_t LINK_DOUBLE_WORDS = 2;
inline constexpr int32_t LINK_ADDRESS_WORDS = 2;
inline constexpr int32_t LINK_EXTERNAL_WORDS = 4;
inline constexpr int32_t LINK_SYMBOL_NAME_BYTES = 8;  // 6 characters and 2 unused bytes
inline constexpr int32_t LINK_SYMBOL_FIELDS = 5;      // type, dim1, dim2, dim3, address
inline constexpr int32_t LINK_DUMMY_FLAG = 32768;     // bit 15 of a block word: indirect address
inline constexpr int32_t LINK_UNRESOLVED = -1;

// Module flags of the header.
inline constexpr int32_t LINK_MAIN_PROGRAM = 0;
inline constexpr int32_t LINK_SUB_PROGRAM = 1;

// A module's four header words.
struct LINK_header {
  int32_t flag;
  int32_t program_size;  // code words + 1 (word 0 holds the module number)
  int32_t data_size;
  int32_t symbol_size;  // 7 x symbols + 1
};

// An argument list: count, then (type, size) pairs.
struct LINK_arguments {
  int32_t count;
  int32_t pairs[2 * MODULE_ARGUMENT_MAXIMUM];
};

// Where a module sits in the image.
struct LINK_placement {
  FM_position code;
  FM_position data;
  int32_t symbol_offset;  // symbol-section sizes of the modules loaded before it
  int32_t size;           // program size + data size
};

// The next free place of the image and the running symbol offset.
struct LINK_running_position {
  FM_position position;
  int32_t symbol_offset;
};

// Result of an argument check: the number of bad arguments, then (argument, 8 or 9)
// pairs; a count mismatch is (7, 0).
inline constexpr int32_t LINK_WRONG_COUNT = 7;
inline constexpr int32_t LINK_WRONG_TYPE = 8;
inline constexpr int32_t LINK_WRONG_DIMENSION = 9;
struct LINK_check_result {
  int32_t words[1 + 2 * MODULE_ARGUMENT_MAXIMUM];
};

struct LINK_state {
  CMSG program_name;  // the file argument without extension, at most 55 characters
  int32_t module_count;
  int32_t references_read;
  int32_t references_total;
  FM_position module_table_start;
  FM_position module_table_end;
  FM_position reference_read;
  FM_position reference_write;
  FM_position image_size;
  FM_position symbol_table;
  FM_position module_table;
  LINK_running_position running;
  int32_t forward_count;  // entries of FOREF
  int32_t foref_id;
  int32_t symtbl_id;
  wf_pointer symtbl_start;
  wf_pointer symtbl_end;
  CMSG last_called;  // the reference the loop handled last
  CMSG last_calling;
  int32_t error_count;
  int32_t output_type;
};
extern LINK_state link_state;

// The error count and the output type of the link.
int32_t& link_error_count();
int32_t& link_output_type();

// The position count words after position, carrying whole blocks of block_words.
inline FM_position LINK_position_after(FM_position position, int32_t count, int32_t block_words) {
  const int64_t word = int64_t{position.word} + count;
  // Most counts stay inside the block: no division.
  if (word >= 0 && word < block_words) return {position.block, static_cast<int32_t>(word)};
  return {static_cast<int32_t>(position.block + word / block_words),
          static_cast<int32_t>(word % block_words)};
}

// Adds count words to a position, carrying whole blocks. Inline: the loader places most
// words with it.
inline void link_add_address(const int32_t* count, FM_position* position) {
  *position = LINK_position_after(*position, *count, sys_parameter(SYS_PARAMETER_BLOCK_WORDS));
}

// The position as a word offset from (0, 0).
inline int64_t LINK_word_offset(const FM_position& position) {
  return int64_t{position.block} * sys_parameter(SYS_PARAMETER_BLOCK_WORDS) + position.word;
}

// Tests: the record as at process start.
void LINK__reset_state();
