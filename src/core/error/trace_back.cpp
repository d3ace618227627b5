// Stack trace-back: one line per frame of the running program, naming the
// routine and the loaded object that holds each return address.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/error/error.h"

namespace {

constexpr int kMaxFrames = 1000;

FILE* default_output = nullptr;

// The object's base name without its extension.
void module_name(const char* path, char (&out)[256]) {
  const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
  const char* base = slash != nullptr ? slash + 1 : (path != nullptr ? path : "");
  std::size_t length = std::strcspn(base, ".");
  if (length >= sizeof out) length = sizeof out - 1;
  std::memcpy(out, base, length);
  out[length] = '\0';
}

void write_frame(FILE* stream, int index, void* address) {
  Dl_info info{};
  char module[256] = "";
  char name[512] = "";
  if (dladdr(address, &info) != 0) {
    module_name(info.dli_fname, module);
    if (info.dli_sname != nullptr) {
      int status = -1;
      char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      const char* routine = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
      auto offset = reinterpret_cast<uintptr_t>(address) -
                    reinterpret_cast<uintptr_t>(info.dli_saddr);
      if (offset != 0) {
        std::snprintf(name, sizeof name, "%s +0x%lx", routine, static_cast<unsigned long>(offset));
      } else {
        std::snprintf(name, sizeof name, "%s", routine);
      }
      std::free(demangled);
    }
  }
  std::fprintf(stream, "[%2d] %016lx  %-50s (%s)\n", index,
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)), name, module);
}

}  // namespace

void ERROR_trace_set_output(FILE* stream) { default_output = stream; }

void ERROR_trace_back(FILE* stream) {
  if (stream == nullptr) stream = default_output;
  if (stream == nullptr) return;
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this routine itself.
  for (int i = 1; i < count; ++i) write_frame(stream, i, frames[i]);
}
