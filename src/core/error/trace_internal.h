// Pieces of the trace-back family shared by its source files (and by their
// tests): the module list, the symbol sources and the frame walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/error/trace_back.h"

// ---- Module list -----------------------------------------------------------
// The list itself, built on first use. A deque, so nodes never move.
const std::deque<ERROR_module_node>& ERROR__modules();
// Whether the list is built: building it allocates, which a signal handler
// must not do.
bool ERROR__modules_built();

// Copies at most size - 1 bytes of text and a terminating zero.
void ERROR__copy_text(char* out, std::size_t size, const char* text);

// ---- Symbol sources -----------------------------------------------------
// What a source knows of one code address; empty texts when it knows nothing.
struct ERROR__symbol_info {
  char object[ERROR_TRACE_NAME_SIZE];
  char routine[ERROR_TRACE_NAME_SIZE];
  int line;
  uintptr_t offset;  // from the line's start when line is not 0, else the routine's
};

// Debugging information of one module read through libdw; libdw is loaded at
// run time, so the program works (naming fewer routines) where it is absent.
struct ERROR__debug_info;
bool ERROR__debug_info_available();
// Null when libdw is absent or the module's file cannot be read.
ERROR__debug_info* ERROR__open_debug_info(const ERROR_module_node& node);
void ERROR__close_debug_info(ERROR__debug_info* info);
void ERROR__describe_from_debug_info(ERROR__debug_info* info, uintptr_t address, ERROR__symbol_info& out);

// Writes the readable form of a mangled routine name (or the name itself when
// it is not mangled) into out.
void ERROR__readable_routine_name(const char* name, char* out, std::size_t size);

// Test support: false makes every module use the dynamic symbols only.
void ERROR__use_debug_info(bool use);

// Lookups opened within a scope keep their sources open until the outermost
// scope ends, which closes every one of them: a trace-back reads each
// module's files once, and no file stays open between calls.
//
// A scope opened in a signal handler (the signal may have struck inside the
// allocator or the debugging-information library) makes every lookup within
// it use the dynamic loader's names only, as they stand: nothing is loaded,
// opened, allocated or demangled, so a collapse always ends.
class ERROR__symbol_scope {
 public:
  explicit ERROR__symbol_scope(bool in_signal_handler = false);
  ~ERROR__symbol_scope();
  ERROR__symbol_scope(const ERROR__symbol_scope&) = delete;
  ERROR__symbol_scope& operator=(const ERROR__symbol_scope&) = delete;

 private:
  bool outer_in_signal_handler_;
};

// ---- Frame walk -----------------------------------------------------------
struct ERROR__frame {
  void* address;     // the frame's code address
  bool interrupted;  // a signal stopped the frame at address: not a return address
};

// The number of leading frames the walk keeps: frame 0 always (when there is
// one), then frames up to the first null address or address outside every
// known module.
int ERROR__usable_frames(const ERROR__frame* frames, int count);

// True when a signal stopped one of the frames: the walk runs in its handler.
bool ERROR__walk_interrupted(const ERROR__frame* frames, int count);

// Frames the unwinder may report before the walking routine's own.
inline constexpr int ERROR__WALK_SLACK = 4;

// The walk of the routine whose return address is own_return (its
// __builtin_return_address(0)): frames[0] lies in that routine, then the
// usable frames above it, at most max in all. frames holds
// max + ERROR__WALK_SLACK entries. Returns the number of frames. In a signal
// handler before the module list is built, no frame above frame 0 is known.
int ERROR__walk_stack(ERROR__frame* frames, int max, const void* own_return);

// One trace-back line without its line break:
// "[%2d] %016lx  %-50s (%s)" with the frame's index, address, name and module.
void ERROR__format_frame(char* out, std::size_t size, int index, uintptr_t address, const char* module,
                         const ERROR__symbol_info& symbol);

// Room for any trace-back line.
inline constexpr std::size_t ERROR__FRAME_LINE_SIZE = 4 * ERROR_TRACE_NAME_SIZE;

// The trace-back line of a frame: its names looked up at the instruction of
// a return address's call, or at the address itself in an interrupted frame.
void ERROR__describe_frame(char* out, std::size_t size, int index, const ERROR__frame& frame);
