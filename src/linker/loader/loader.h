// Loading compiled modules into the image: the header and argument section, the
// placement of a module, its module-table entry and map line, its CALL table and
// labels, and its code, data and symbol records.
//
// Every value read from a module is range-checked before it indexes a table or places
// a word: a value out of range makes the module bad (error 2, "File %c is bad").
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "linker/loader/link_state.h"

// Statuses of link_read_header.
inline constexpr int32_t LINK_HEADER_GOOD = 0;
inline constexpr int32_t LINK_HEADER_OLD_REVISION = 1;
inline constexpr int32_t LINK_HEADER_BAD = 2;
// Statuses of link_read_externals and link_read_labels besides a negative file status.
inline constexpr int32_t LINK_TABLE_GOOD = 0;
inline constexpr int32_t LINK_TABLE_TOO_LONG = 1;
inline constexpr int32_t LINK_TABLE_BAD = 2;
// Statuses of link_load_records besides a negative file status.
inline constexpr int32_t LINK_RECORDS_GOOD = 0;
inline constexpr int32_t LINK_RECORDS_BAD_KIND = 1;
inline constexpr int32_t LINK_RECORDS_ADDRESS_ERROR = 2;
inline constexpr int32_t LINK_RECORDS_BAD_VALUE = 3;

// Per CALL-table entry: the callee's code block, code word, data block, data word, all
// LINK_UNRESOLVED while it is not loaded.
struct LINK_external_table {
  int32_t count;
  int32_t entries[LINK_EXTERNAL_LIMIT][LINK_EXTERNAL_WORDS];
};

struct LINK_label_table {
  int32_t count;
  int32_t offsets[LINK_LABEL_LIMIT + 1];  // by label number, from 1
};

// One module while it is loaded.
struct LINK_module {
  CMSG name;
  int32_t channel;  // -1 when the file is closed
  int32_t number;   // 1 for the main module, then in load order
  LINK_header header;
  LINK_arguments arguments;
  LINK_placement placement;
  LINK_external_table externals;
  CMSG names[LINK_EXTERNAL_LIMIT];  // called names, in CALL-table order
  LINK_label_table labels;
  FM_position code;  // current code position
  FM_position data;  // current data position
};

void link_read_header(const int32_t* channel, LINK_header* header, LINK_arguments* arguments,
                      int32_t* status, int32_t* revision);
void link_place_module(const LINK_header* sizes, LINK_running_position* running,
                       LINK_placement* placement);
// status: 0, or 1 when the map line could not be written.
void link_list_module(const CMSG* name, const LINK_placement* placement, const LINK_arguments* arguments,
                      int32_t* status);
void link_read_externals(const CMSG* module_name, const int32_t* channel, const LINK_header* header,
                         LINK_external_table* externals, CMSG* names, int32_t* status);
void link_resolve_external(const CMSG* called, const LINK_header* header, const int32_t* i,
                           LINK_external_table* externals);
void link_read_labels(const CMSG* name, LINK_label_table* labels, int32_t* status,
                      const int32_t* channel);
void link_load_records(LINK_module* module, int32_t* status);
void link_load_code(int32_t kind, LINK_module* module, int32_t* status);
void link_load_data(int32_t kind, LINK_module* module, int32_t* status);
void link_load_data_values(int32_t kind, LINK_module* module, int32_t* status);
void link_load_symbols(LINK_module* module, int32_t* status);

// One link of the program named: reports through the error count and the output type.
void link_main(const CMSG* program_name);

// Steps after the header of a module has been read and accepted: placement, argument
// check against the call (call null for the main module), module-table entry and map
// line, module number, CALL table, labels, records; the module file is closed. Errors
// are reported; the link goes on unless one is fatal.
void LINK_load_module(LINK_module* module, const LINK_arguments* call, const CMSG* calling);
// Closes the module's file when it is open.
void LINK_close_module(LINK_module* module);
// Reads the header of the module's open file; an old revision, a bad file or a failed
// read is reported and gives false.
bool LINK_read_module_header(LINK_module* module);
