// Stack trace-back: one line per frame of the running program, naming the
// object, routine, source line and module of each return address; and the
// stack walks behind ERROR_get_stack and ERROR_address_of_caller.
//
// The walk takes the return addresses from the unwinder (backtrace). Frame 0
// is the walking routine itself: the address just before the routine's own
// return address. Under the address sanitizer backtrace is wrapped, and the
// wrapper's frame comes first; it is skipped.
#include <execinfo.h>

#include <algorithm>
#include <cinttypes>

#include "core/error/error.h"
#include "core/error/trace_internal.h"

namespace {

FILE* default_output = nullptr;

// Room for the name column: object, '\', routine, " Line n" and " +0x...".
constexpr std::size_t kNameColumnSize = 2 * ERROR_TRACE_NAME_SIZE + 64;
constexpr std::size_t kLineSize = kNameColumnSize + ERROR_TRACE_NAME_SIZE + 64;

void write_frame(FILE* stream, int index, void* address) {
  // A return address follows its call, which may be the last instruction of
  // a routine that does not return: name the byte before it.
  auto pc = reinterpret_cast<uintptr_t>(address);
  char module[ERROR_TRACE_NAME_SIZE];
  ERROR__symbol_info symbol;
  GetSymbolInfo(reinterpret_cast<const void*>(pc - 1), module, symbol.object, symbol.routine,
                &symbol.line, &symbol.offset);
  if (symbol.routine[0] != '\0' || symbol.line != 0) symbol.offset += 1;
  char line[kLineSize];
  ERROR__format_frame(line, sizeof line, index, pc, module, symbol);
  std::fprintf(stream, "%s\n", line);
}

}  // namespace

int ERROR__usable_frames(void* const* frames, int count) {
  if (count <= 0 || frames[0] == nullptr) return 0;
  int usable = 1;
  while (usable < count && frames[usable] != nullptr && GetModuleForPC(frames[usable]) != nullptr) {
    ++usable;
  }
  return usable;
}

int ERROR__walk_stack(void** frames, int max, const void* own_return) {
  int count = backtrace(frames, max + ERROR__WALK_SLACK);
  int first = 1;
  while (first < count && first <= ERROR__WALK_SLACK && frames[first] != own_return) ++first;
  if (first >= count || frames[first] != own_return) return 0;
  count = std::min(count - (first - 1), max);
  std::copy(frames + first - 1, frames + first - 1 + count, frames);
  return ERROR__usable_frames(frames, count);
}

void ERROR__format_frame(char* out, std::size_t size, int index, uintptr_t address,
                         const char* module, const ERROR__symbol_info& symbol) {
  char line[24] = "";
  if (symbol.line != 0) std::snprintf(line, sizeof line, " Line %d", symbol.line);
  char offset[24] = "";
  if (symbol.offset != 0) std::snprintf(offset, sizeof offset, " +0x%" PRIxPTR, symbol.offset);
  char name[kNameColumnSize];
  std::snprintf(name, sizeof name, "%s%s%s%s%s", symbol.object, symbol.object[0] != '\0' ? "\\" : "",
                symbol.routine, line, offset);
  std::snprintf(out, size, "[%2d] %016" PRIxPTR "  %-50s (%s)", index, address, name, module);
}

void ERROR_trace_set_output(FILE* stream) { default_output = stream; }

void ERROR_trace_back(FILE* stream) {
  if (stream == nullptr) stream = default_output;
  if (stream == nullptr) return;
  void* frames[ERROR_MAX_TRACE_FRAMES + ERROR__WALK_SLACK];
  int count = ERROR__walk_stack(frames, ERROR_MAX_TRACE_FRAMES, __builtin_return_address(0));
  ERROR__symbol_scope scope;
  // Frame 0 is this routine itself.
  for (int i = 1; i < count; ++i) write_frame(stream, i, frames[i]);
}

bool ERROR_get_stack(void*, int max, int* count, void** addresses) {
  void* frames[ERROR_MAX_TRACE_FRAMES + ERROR__WALK_SLACK];
  int limit = std::clamp(max, 0, ERROR_MAX_TRACE_FRAMES);
  int walked = limit > 0 ? ERROR__walk_stack(frames, limit, __builtin_return_address(0)) : 0;
  int stored = std::max(walked - 1, 0);
  std::copy(frames + 1, frames + 1 + stored, addresses);
  *count = stored;
  return true;
}

void* ERROR_address_of_caller() {
  void* frames[3 + ERROR__WALK_SLACK];
  int walked = ERROR__walk_stack(frames, 3, __builtin_return_address(0));
  return walked == 3 ? frames[2] : nullptr;
}
