// Child processes: an argument list, starting a program with it (no shell: every
// argument slot is one word of the child's argv), waiting for children and polling
// them, and return strings that a child leaves for its parent.
//
// By-reference family: every argument by pointer, the status last (0 or more success,
// negative a file-layer status). Texts are counted strings.
//
// Spawn mode m: m % 100 says where the program is, m / 100 whether to wait.
//   1 the name in the directory KORA_ROOT_DIR     2 the name in the directory KORA_USERFCN
//   3, 4 the name as given                        5 the name, or when empty the editor
//   (KORA_EDITOR, else VISUAL, else EDITOR, else "vi")
//   0xx start, record and wait; 1xx start only (not recorded, process id 0);
//   2xx start, record and return at once with the process id.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Statuses of these routines besides -59 (start refused), -121 (bad parameter) and
// -181 (operation failed).
inline constexpr int32_t PROC_NO_SUCH_CHILD = -178;    // "Cannot get process id"
inline constexpr int32_t PROC_RETURN_NOT_SET = -179;   // "Cannot set return status"
inline constexpr int32_t PROC_RETURN_NOT_READ = -180;  // "Cannot get return status"

// Argument list: slot 0 is the program path, slots 1..127 the arguments.
inline constexpr int32_t PROC_SLOT_COUNT = 128;
inline constexpr int32_t PROC_SLOT_SIZE = 132;     // bytes, with the terminating zero
inline constexpr int32_t PROC_ARGUMENT_MAX = 130;  // characters of one plain argument

inline constexpr int32_t PROC_EXIT_SUCCESS = 1;   // exited normally with status 0
inline constexpr int32_t PROC_EXIT_FAILURE = -1;  // any other end

// A child started with a mode that keeps it, newest first.
struct PROC_child {
  int32_t process_id;
  int32_t termination_status;  // as waitpid reports it; -1 when it could not be known
  int32_t running;             // 1 running, 0 finished
  PROC_child* next;
};

// ---- Argument list -------------------------------------------------------------------
void fm2310_(int32_t* status);  // empty the list
// Appends the text as one argument (at most 130 characters).
void fm2320_(const int32_t* ignored, const CMSG* text, int32_t* status);
// Appends "-key:value", or "-key" when the value is empty.
void fm2330_(const CMSG* key, const CMSG* value, int32_t* status);

// ---- Starting and waiting ---------------------------------------------------------------
void fm2300_(const int32_t* mode, const CMSG* program, const CMSG* batch_text, int32_t* process_id,
             int32_t* exit_value, int32_t* status);
// The program path of a spawn mode (the batch text is not used on this platform).
void fmSpawnCommand(const int32_t* mode, const CMSG* program, const CMSG* batch_text, CMSG* path,
                    int32_t* status);
// Waits for the recorded child, or for every running one when the id is 0.
void fm2340_(const int32_t* process_id, int32_t* exit_value, int32_t* status);
// Like fm2340_ without blocking: count is how many of those asked for still run.
void fm2341_(const int32_t* process_id, int32_t* count);
// How the recorded child with that id ended, as waitpid reported it;
// PROC_UNKNOWN_TERMINATION while it runs, when that could not be known, or when there is
// no such record.
inline constexpr int32_t PROC_UNKNOWN_TERMINATION = -1;
int32_t PROC_ask_termination_status(int32_t process_id);
// Forgets a finished child; -181 while it runs, 0 when there is no such record.
void fm2301_(const int32_t* process_id, int32_t* status);
// One child: 0 when it has ended (exit_value set), 1 when polled and still running,
// else a status.
int32_t fmWaitChild(PROC_child* child, int32_t* exit_value, bool poll);

// ---- Return strings ----------------------------------------------------------------------
// In a child: leaves text for the parent.
void fm2350_(const CMSG* text, int32_t* status);
// In the parent: the return string of a recorded child (waiting for it first); empty
// with status 0 when it left none.
void fm2351_(const int32_t* process_id, CMSG* text, int32_t* status);

// ---- The rest of the family --------------------------------------------------------------
void fm2342_(const int32_t* job, int32_t* status);      // cancel a batch job: -181 here
void fm2360_(const int32_t* ignored, int32_t* status);  // always 1 here
void fm2361_(const CMSG* name, int32_t* status);        // 0 the file exists, 1 it does not
void fm2370_(int32_t* process_id, int32_t* status);     // own process id

// The error stream of the start-only children started from now on (background jobs):
// appended to the file at path, made with mode 0600 when missing (a symbolic link is not
// followed). A null path: they share this process's error stream. 0, or the file layer's
// status of the failed open (the setting is then as for a null path).
int32_t PROC_set_detached_errors(const char* path);

// Tests: empty the argument list and forget every child record.
void PROC__reset_module();
