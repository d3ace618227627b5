// Names of code addresses. Each module's symbol source is decided on its
// first lookup within a scope: its debugging information when libdw can read
// the image file, else the dynamic symbols the loader knows (dladdr); within
// a signal handler's scope always the dynamic symbols. The outermost scope's
// end closes every source it opened.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error/trace_internal.h"

namespace {

struct Open_source {
  const ERROR_module_node* node;
  ERROR__debug_info* debug_info;  // null: the dynamic symbols
};

std::vector<Open_source> open_sources;
int scope_depth = 0;
bool debug_info_wanted = true;
bool in_signal_handler = false;

const Open_source& source_of(const ERROR_module_node& node) {
  static const Open_source dynamic_symbols_only{nullptr, nullptr};
  if (in_signal_handler) return dynamic_symbols_only;
  for (const Open_source& source : open_sources) {
    if (source.node == &node) return source;
  }
  ERROR__debug_info* info = debug_info_wanted ? ERROR__open_debug_info(node) : nullptr;
  open_sources.push_back({&node, info});
  return open_sources.back();
}

void describe_from_dynamic_symbols(uintptr_t address, ERROR__symbol_info& out) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_sname == nullptr) return;
  ERROR__readable_routine_name(info.dli_sname, out.routine, sizeof out.routine);
  out.offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
}

// Copies the part of text after the last '/' and before the next '.'.
void copy_short_name(char* out, const char* text) {
  const char* slash = std::strrchr(text, '/');
  const char* start = slash != nullptr ? slash + 1 : text;
  std::size_t length = std::min(std::strcspn(start, "."), ERROR_TRACE_NAME_SIZE - 1);
  std::memcpy(out, start, length);
  out[length] = '\0';
}

}  // namespace

ERROR__symbol_scope::ERROR__symbol_scope(bool signal_handler)
    : outer_in_signal_handler_(in_signal_handler) {
  ++scope_depth;
  in_signal_handler = in_signal_handler || signal_handler;
}

ERROR__symbol_scope::~ERROR__symbol_scope() {
  in_signal_handler = outer_in_signal_handler_;
  if (--scope_depth > 0) return;
  for (const Open_source& source : open_sources) ERROR__close_debug_info(source.debug_info);
  open_sources.clear();
}

void ERROR__use_debug_info(bool use) { debug_info_wanted = use; }

void ERROR__readable_routine_name(const char* name, char* out, std::size_t size) {
  // The demangler allocates: a signal handler shows the name as it stands.
  int status = -1;
  char* readable = in_signal_handler ? nullptr : abi::__cxa_demangle(name, nullptr, nullptr, &status);
  ERROR__copy_text(out, size, status == 0 && readable != nullptr ? readable : name);
  std::free(readable);
}

void GetSymbolInfo(const void* address, char* module, char* object, char* routine, int* line,
                   uintptr_t* offset) {
  module[0] = object[0] = routine[0] = '\0';
  *line = 0;
  *offset = 0;
  const ERROR_module_node* node = GetModuleForPC(address);
  if (node == nullptr) return;

  ERROR__symbol_scope scope;
  ERROR__symbol_info symbol{};
  auto pc = reinterpret_cast<uintptr_t>(address);
  const Open_source& source = source_of(*node);
  if (source.debug_info != nullptr) {
    ERROR__describe_from_debug_info(source.debug_info, pc, symbol);
  } else {
    describe_from_dynamic_symbols(pc, symbol);
  }
  copy_short_name(module, node->base_name.c_str());
  copy_short_name(object, symbol.object);
  ERROR__copy_text(routine, ERROR_TRACE_NAME_SIZE, symbol.routine);
  *line = symbol.line;
  *offset = symbol.offset;
}

int ERROR_routine_name(const void* address, char* name, std::size_t size) {
  char module[ERROR_TRACE_NAME_SIZE];
  char object[ERROR_TRACE_NAME_SIZE];
  char routine[ERROR_TRACE_NAME_SIZE];
  int line = 0;
  uintptr_t offset = 0;
  GetSymbolInfo(address, module, object, routine, &line, &offset);
  ERROR__copy_text(name, size, routine);
  return routine[0] != '\0' ? 0 : 1;
}

int ERROR_special_routine_name(const void* address, char* name, std::size_t size) {
  return ERROR_routine_name(address, name, size);
}
