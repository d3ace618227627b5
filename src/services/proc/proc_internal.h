// State and helpers shared by the child-process routines; not for other modules.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/proc/proc.h"

// The argument list: slot 0 the program path, then the arguments; count >= 1.
struct PROC__argument_list {
  char slots[PROC_SLOT_COUNT][PROC_SLOT_SIZE];
  int32_t count;
};
extern PROC__argument_list PROC__arguments;

// Child records, newest first.
extern PROC_child* PROC__children;
// The newest record of that process id, or null.
PROC_child* PROC__find_child(int32_t process_id);
// Frees every record (tests).
void PROC__forget_children();

// Return-string files, over the OS file layer (see proc_files.cpp).
int32_t PROC__write_return_file(int32_t process_id, const CMSG* text);
int32_t PROC__read_return_file(int32_t process_id, CMSG* text);
// 0 the file exists, 1 it does not, else a status.
int32_t PROC__check_file(const CMSG* name);
