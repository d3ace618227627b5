// Stack trace-back: one line per frame of the running program, naming the
// object, routine, source line and module of each return address; and the
// stack walks behind ERROR_get_stack and ERROR_address_of_caller.
//
// The walk asks the unwinder for each frame's code address and whether that
// address is a return address or, in a frame that a signal interrupted, the
// instruction itself. Frame 0 is the walking routine: the entry that
// precedes the routine's own return address; entries before it (the
// unwinder's caller) are dropped.
#include <unwind.h>

#include <algorithm>
#include <cinttypes>

#include "core/error/error.h"
#include "core/error/trace_internal.h"

namespace {

FILE* default_output = nullptr;

// Room for the name column: object, '\', routine, " Line n" and " +0x...".
constexpr std::size_t kNameColumnSize = 2 * ERROR_TRACE_NAME_SIZE + 64;

struct Unwinding {
  ERROR__frame* frames;
  int capacity;
  int count;
};

_Unwind_Reason_Code note_frame(_Unwind_Context* context, void* data) {
  Unwinding& walk = *static_cast<Unwinding*>(data);
  if (walk.count == walk.capacity) return _URC_END_OF_STACK;
  int exact = 0;
  uintptr_t address = _Unwind_GetIPInfo(context, &exact);
  walk.frames[walk.count++] = {reinterpret_cast<void*>(address), exact != 0};
  return _URC_NO_REASON;
}

}  // namespace

int ERROR__usable_frames(const ERROR__frame* frames, int count) {
  if (count <= 0 || frames[0].address == nullptr) return 0;
  int usable = 1;
  while (usable < count && frames[usable].address != nullptr &&
         GetModuleForPC(frames[usable].address) != nullptr) {
    ++usable;
  }
  return usable;
}

bool ERROR__walk_interrupted(const ERROR__frame* frames, int count) {
  return std::any_of(frames, frames + std::max(count, 0),
                     [](const ERROR__frame& frame) { return frame.interrupted; });
}

int ERROR__walk_stack(ERROR__frame* frames, int max, const void* own_return) {
  Unwinding walk{frames, max + ERROR__WALK_SLACK, 0};
  _Unwind_Backtrace(note_frame, &walk);
  int first = 1;
  while (first < walk.count && first <= ERROR__WALK_SLACK && frames[first].address != own_return) {
    ++first;
  }
  if (first >= walk.count || frames[first].address != own_return) return 0;
  int count = std::min(walk.count - (first - 1), max);
  std::copy(frames + first - 1, frames + first - 1 + count, frames);
  if (!ERROR__modules_built() && ERROR__walk_interrupted(frames, count)) return 1;
  return ERROR__usable_frames(frames, count);
}

void ERROR__format_frame(char* out, std::size_t size, int index, uintptr_t address, const char* module,
                         const ERROR__symbol_info& symbol) {
  char line[24] = "";
  if (symbol.line != 0) std::snprintf(line, sizeof line, " Line %d", symbol.line);
  char offset[24] = "";
  if (symbol.offset != 0) std::snprintf(offset, sizeof offset, " +0x%" PRIxPTR, symbol.offset);
  char name[kNameColumnSize];
  std::snprintf(name, sizeof name, "%s%s%s%s%s", symbol.object, symbol.object[0] != '\0' ? "\\" : "",
                symbol.routine, line, offset);
  std::snprintf(out, size, "[%2d] %016" PRIxPTR "  %-50s (%s)", index, address, name, module);
}

void ERROR__describe_frame(char* out, std::size_t size, int index, const ERROR__frame& frame) {
  // A return address follows its call, which may be the last instruction of
  // a routine that does not return: name the byte before it.
  auto pc = reinterpret_cast<uintptr_t>(frame.address);
  uintptr_t named = frame.interrupted ? pc : pc - 1;
  char module[ERROR_TRACE_NAME_SIZE];
  ERROR__symbol_info symbol;
  GetSymbolInfo(reinterpret_cast<const void*>(named), module, symbol.object, symbol.routine, &symbol.line,
                &symbol.offset);
  if (symbol.routine[0] != '\0' || symbol.line != 0) symbol.offset += pc - named;
  ERROR__format_frame(out, size, index, pc, module, symbol);
}

// The module list is built here, at start-up, so that a trace-back in a
// signal handler finds it ready.
void ERROR_trace_set_output(FILE* stream) {
  default_output = stream;
  if (stream != nullptr) ERROR__modules();
}

void ERROR_trace_back(FILE* stream) {
  if (stream == nullptr) stream = default_output;
  if (stream == nullptr) return;
  ERROR__frame frames[ERROR_MAX_TRACE_FRAMES + ERROR__WALK_SLACK];
  int count = ERROR__walk_stack(frames, ERROR_MAX_TRACE_FRAMES, __builtin_return_address(0));
  ERROR__symbol_scope scope(ERROR__walk_interrupted(frames, count));
  // Frame 0 is this routine itself.
  for (int i = 1; i < count; ++i) {
    char line[ERROR__FRAME_LINE_SIZE];
    ERROR__describe_frame(line, sizeof line, i, frames[i]);
    std::fprintf(stream, "%s\n", line);
  }
}

bool ERROR_get_stack(void*, int max, int* count, void** addresses) {
  ERROR__frame frames[ERROR_MAX_TRACE_FRAMES + ERROR__WALK_SLACK];
  int limit = std::clamp(max, 0, ERROR_MAX_TRACE_FRAMES);
  int walked = limit > 0 ? ERROR__walk_stack(frames, limit, __builtin_return_address(0)) : 0;
  int stored = std::max(walked - 1, 0);
  for (int i = 0; i < stored; ++i) addresses[i] = frames[i + 1].address;
  *count = stored;
  return true;
}

void* ERROR_address_of_caller() {
  ERROR__frame frames[3 + ERROR__WALK_SLACK];
  int walked = ERROR__walk_stack(frames, 3, __builtin_return_address(0));
  return walked == 3 ? frames[2].address : nullptr;
}
