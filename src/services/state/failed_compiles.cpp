// The module files of the programs that failed to compile in this run.
#include "services/state/failed_compiles.h"

#include <map>
#include <string>

#include "services/module_format/module_format.h"
#include "services/ud/ud.h"

namespace {

// One entry per file: however long the run's list, no more than the files there are.
std::map<udFileId, std::string>& SYS__failed() {
  static std::map<udFileId, std::string> failed;
  return failed;
}

}  // namespace

void sys_note_failed_compile(const CMSG* module_spec, std::string_view name) {
  udFileId id{};
  if (udFileIdentity(module_spec, MODULE_TYPE_UNIVERSAL, &id)) SYS__failed()[id] = std::string(name);
}

const char* sys_failed_compile_of(const CMSG* full_spec) {
  if (SYS__failed().empty()) return nullptr;
  udFileId id{};
  if (!udFileIdentity(full_spec, UD_TYPE_NO_FOLD, &id)) return nullptr;
  const auto found = SYS__failed().find(id);
  return found != SYS__failed().end() ? found->second.c_str() : nullptr;
}

void sys_forget_failed_compiles() { SYS__failed().clear(); }
