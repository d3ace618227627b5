// Symbol source of the trace-back that reads a module's own symbol table and
// debugging information (object, routine, source line) through libdw.
//
// libdw is opened at run time on first use rather than linked: where the
// machine lacks it every module falls back to its dynamic symbols.
#include "core/error/trace_internal.h"

#if __has_include(<elfutils/libdwfl.h>)

#include <dlfcn.h>
#include <elfutils/libdwfl.h>

namespace {

struct Libdw {
  decltype(&dwfl_begin) begin = nullptr;
  decltype(&dwfl_end) end = nullptr;
  decltype(&dwfl_report_begin) report_begin = nullptr;
  decltype(&dwfl_report_elf) report_elf = nullptr;
  decltype(&dwfl_report_end) report_end = nullptr;
  decltype(&dwfl_module_addrinfo) addrinfo = nullptr;
  decltype(&dwfl_module_addrdie) addrdie = nullptr;
  decltype(&dwfl_module_getsrc) getsrc = nullptr;
  decltype(&dwfl_lineinfo) lineinfo = nullptr;
  decltype(&dwarf_diename) diename = nullptr;
  decltype(&dwarf_haspc) haspc = nullptr;
};

template <typename Routine>
bool bind(void* library, const char* name, Routine& routine) {
  routine = reinterpret_cast<Routine>(dlsym(library, name));
  return routine != nullptr;
}

// The library's routines, or null when it cannot be loaded whole.
const Libdw* libdw() {
  static Libdw routines;
  static bool tried = false;
  static bool loaded = false;
  if (tried) return loaded ? &routines : nullptr;
  tried = true;
  void* library = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  loaded = bind(library, "dwfl_begin", routines.begin) && bind(library, "dwfl_end", routines.end) &&
           bind(library, "dwfl_report_begin", routines.report_begin) &&
           bind(library, "dwfl_report_elf", routines.report_elf) &&
           bind(library, "dwfl_report_end", routines.report_end) &&
           bind(library, "dwfl_module_addrinfo", routines.addrinfo) &&
           bind(library, "dwfl_module_addrdie", routines.addrdie) &&
           bind(library, "dwfl_module_getsrc", routines.getsrc) &&
           bind(library, "dwfl_lineinfo", routines.lineinfo) &&
           bind(library, "dwarf_diename", routines.diename) &&
           bind(library, "dwarf_haspc", routines.haspc);
  return loaded ? &routines : nullptr;
}

// Only the debugging information inside the image itself is read: no search
// for separate debug files, and so never a network look-up.
int no_separate_debug_file(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*,
                           GElf_Word, char**) {
  return -1;
}

// Loaded images are never relocatable objects; decline their sections all the same.
int no_section_address(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, GElf_Word,
                       const GElf_Shdr*, Dwarf_Addr*) {
  return -1;
}

const Dwfl_Callbacks callbacks = {nullptr, no_separate_debug_file, no_section_address, nullptr};

}  // namespace

struct ERROR__debug_info {
  Dwfl* session;
  Dwfl_Module* module;
};

bool ERROR__debug_info_available() { return libdw() != nullptr; }

ERROR__debug_info* ERROR__open_debug_info(const ERROR_module_node& node) {
  const Libdw* dw = libdw();
  if (dw == nullptr || node.path.empty() || node.path[0] != '/') return nullptr;
  Dwfl* session = dw->begin(&callbacks);
  if (session == nullptr) return nullptr;
  dw->report_begin(session);
  Dwfl_Module* module =
      dw->report_elf(session, node.base_name.c_str(), node.path.c_str(), -1, node.bias, true);
  if (dw->report_end(session, nullptr, nullptr) != 0 || module == nullptr) {
    dw->end(session);
    return nullptr;
  }
  return new ERROR__debug_info{session, module};
}

void ERROR__close_debug_info(ERROR__debug_info* info) {
  if (info == nullptr) return;
  libdw()->end(info->session);
  delete info;
}

void ERROR__describe_from_debug_info(ERROR__debug_info* info, uintptr_t address,
                                     ERROR__symbol_info& out) {
  const Libdw* dw = libdw();
  GElf_Off routine_offset = 0;
  GElf_Sym symbol;
  const char* routine =
      dw->addrinfo(info->module, address, &routine_offset, &symbol, nullptr, nullptr, nullptr);
  if (routine != nullptr) {
    ERROR__readable_routine_name(routine, out.routine, sizeof out.routine);
    out.offset = routine_offset;
  }

  // The library answers with the unit nearest below the address, also for
  // code that no unit covers (the C run-time's start files): a unit names
  // the object only when one of its ranges holds the address.
  Dwarf_Addr bias = 0;
  Dwarf_Die* unit = dw->addrdie(info->module, address, &bias);
  bool holds = unit != nullptr && dw->haspc(unit, address - bias) == 1;
  const char* object = holds ? dw->diename(unit) : nullptr;
  if (object != nullptr) ERROR__copy_text(out.object, sizeof out.object, object);

  Dwfl_Line* line = dw->getsrc(info->module, address);
  Dwarf_Addr line_start = 0;
  int line_number = 0;
  if (line != nullptr &&
      dw->lineinfo(line, &line_start, &line_number, nullptr, nullptr, nullptr) != nullptr &&
      line_number > 0 && line_start <= address) {
    out.line = line_number;
    out.offset = address - line_start;
  }
}

#else  // built without the libdw headers: no module has debugging information

struct ERROR__debug_info {};

bool ERROR__debug_info_available() { return false; }
ERROR__debug_info* ERROR__open_debug_info(const ERROR_module_node&) { return nullptr; }
void ERROR__close_debug_info(ERROR__debug_info*) {}
void ERROR__describe_from_debug_info(ERROR__debug_info*, uintptr_t, ERROR__symbol_info&) {}

#endif
