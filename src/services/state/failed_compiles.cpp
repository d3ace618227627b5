// The module files of the programs that failed to compile in this run.
#include "services/state/failed_compiles.h"

#include <map>
#include <string>
#include <tuple>

#include "services/module_format/module_format.h"
#include "services/ud/ud.h"

namespace {

using SYS__file_key = std::tuple<uint64_t, uint64_t, int64_t, int64_t>;

// One entry per file: however long the run's list, no more than the files there are.
std::map<SYS__file_key, std::string>& SYS__failed() {
  static std::map<SYS__file_key, std::string> failed;
  return failed;
}

bool SYS__key_of(const CMSG* spec, int32_t type, SYS__file_key* key) {
  udFileId id{};
  if (!udFileIdentity(spec, type, &id)) return false;
  *key = {id.device, id.inode, id.change_seconds, id.change_nanoseconds};
  return true;
}

}  // namespace

void sys_note_failed_compile(const CMSG* module_spec, std::string_view name) {
  SYS__file_key key;
  if (SYS__key_of(module_spec, MODULE_TYPE_UNIVERSAL, &key)) SYS__failed()[key] = std::string(name);
}

const char* sys_failed_compile_of(const CMSG* full_spec) {
  if (SYS__failed().empty()) return nullptr;
  SYS__file_key key;
  if (!SYS__key_of(full_spec, UD_TYPE_NO_FOLD, &key)) return nullptr;
  const auto found = SYS__failed().find(key);
  return found != SYS__failed().end() ? found->second.c_str() : nullptr;
}

void sys_forget_failed_compiles() { SYS__failed().clear(); }
