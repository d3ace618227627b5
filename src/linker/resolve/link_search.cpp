// The reference loop: every call of a loaded module is checked against the module it
// calls, which is loaded the first time it is called, from the current directory or
// from a directory of the search list "VEI.SEA". Each called name is looked for once per
// link: a loaded module is in the module table, and a name found nowhere is remembered,
// so that its later calls are undefined without a search.
#include <cstring>
#include <vector>

#include "linker/loader/loader.h"
#include "linker/resolve/link_error.h"
#include "linker/resolve/resolve.h"
#include "services/bytes/bytes.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/state/failed_compiles.h"
#include "services/ud/ud.h"
#include "services/vfm/vfm.h"

namespace {

constexpr int32_t LINK__OPEN_NAME_MAX = 64;
constexpr int32_t LINK__ACCESS_READ = 1;
constexpr int32_t LINK__NO_SUCH_FILE = -1;
constexpr int32_t LINK__PLAIN_TYPE = 0;
// The search list is the system's file, named as it is: the case options are for names the
// user gives.
constexpr int32_t LINK__SEARCH_LIST_UNFOLDED = LINK_SEARCH_LIST_TYPE + UD_TYPE_NO_FOLD;

enum class LINK__search_list { not_read, read, not_available };

struct LINK__search {
  LINK__search_list state = LINK__search_list::not_read;
  int32_t table = -1;
};
LINK__search LINK__search_list_state;

// The called names of this link found nowhere, at most as many as the module table could
// hold of them.
constexpr size_t LINK__UNDEFINED_NAMES_MAXIMUM = 4096;
std::vector<CMSG> LINK__undefined_names;

bool LINK__known_undefined(const CMSG* name) {
  for (const CMSG& undefined : LINK__undefined_names) {
    if (mcstr_(&undefined, name) == 0) return true;
  }
  return false;
}

// Error 6 for a called name found nowhere.
void LINK__report_undefined(const CMSG* name, const CMSG* calling) {
  if (!LINK__known_undefined(name) && LINK__undefined_names.size() < LINK__UNDEFINED_NAMES_MAXIMUM)
    LINK__undefined_names.push_back(*name);
  LINK_report(name, calling, LINK_ERROR_UNDEFINED);
}

enum class LINK__opened { loaded_file, absent, fatal };

// A module file whose program failed to compile in this run holds an old module: the link
// is refused, fatally.
bool LINK__is_failed_compile(int32_t channel) {
  CMSG full_spec;
  int32_t status = 0;
  fm1440_(&channel, &CFI_ITEM_SPEC, &full_spec, &status);
  const char* name = status >= 0 ? sys_failed_compile_of(&full_spec) : nullptr;
  if (name == nullptr) return false;
  LINK_list_failed_compile(name);
  link_error_count() = -1;
  return true;
}

// Opens spec as a module file; a file of another type than a compiled module is absent.
LINK__opened LINK__open_module(const CMSG* spec, LINK_module* module) {
  int32_t channel = 0;
  fm1000_(spec, &LINK__ACCESS_READ, &MODULE_TYPE_UNIVERSAL, &channel);
  if (channel == LINK__NO_SUCH_FILE) return LINK__opened::absent;
  if (channel < 0) {
    LINK_report(&module->name, nullptr, channel);
    return LINK__opened::fatal;
  }
  module->channel = channel;
  int32_t type = 0;
  int32_t status = 0;
  fm1440_(&channel, &CFI_ITEM_TYPE, &type, &status);
  if (type != MODULE_TYPE_UNIVERSAL && type != MODULE_TYPE_INTERACTIVE) {
    LINK_close_module(module);
    return LINK__opened::absent;
  }
  if (LINK__is_failed_compile(channel)) {
    LINK_close_module(module);
    return LINK__opened::fatal;
  }
  if (type == MODULE_TYPE_INTERACTIVE) link_output_type() = LINK_INTERACTIVE_EXECUTABLE_TYPE;
  return LINK__opened::loaded_file;
}

// The header of a called module, then the module itself.
void LINK__load_sub_program(LINK_module* module, const LINK_arguments* call, const CMSG* calling) {
  if (LINK_read_module_header(module)) {
    if (module->header.flag != LINK_SUB_PROGRAM) {
      LINK_report(&module->name, nullptr, LINK_ERROR_NOT_SUB);
    } else {
      LINK_load_module(module, call, calling);
    }
  }
  LINK_close_module(module);
}

// Reads "VEI.SEA" from the current directory, else from the utility directory, into a
// record table of one counted string per line.
void LINK__read_search_list() {
  LINK__search& search = LINK__search_list_state;
  search.state = LINK__search_list::not_available;
  CMSG name;
  CMSG_convert_c_to_cmsg("VEI", &name);
  int32_t channel = 0;
  fm1010_(&name, &LINK__ACCESS_READ, &LINK__SEARCH_LIST_UNFOLDED, &channel);
  if (channel < 0) {
    CMSG utility;
    int32_t status = 0;
    fm1840_(&name, &LINK__SEARCH_LIST_UNFOLDED, &utility, &status);
    if (status < 0) return;
    fm1010_(&utility, &LINK__ACCESS_READ, &LINK__SEARCH_LIST_UNFOLDED, &channel);
    if (channel < 0) return;
  }
  int32_t key[3] = {};
  std::memcpy(key, "VSEA", sizeof key[0]);
  CMSG format;
  CMSG_convert_c_to_cmsg("C", &format);
  vfmCreate(key, &VFM_MODE_ORDINARY, &format, &search.table);
  if (search.table >= 0) {
    // Lines are read into a counted string, so no read may be longer than its room.
    int32_t status = 0;
    fm1441_(&channel, &CFI_ITEM_READ_LENGTH, &L_SPEC, &status);
    for (;;) {
      CMSG line;
      fm1110_(&channel, &line.length, line.text, &status);
      if (status < 0) break;
      vfmPutRec(&search.table, &status, {&line});
      if (status < 0) break;
    }
    search.state = LINK__search_list::read;
  }
  const int32_t keep = 0;
  int32_t status = 0;
  fm1400_(&channel, &keep, &status);
}

// Searches the directories of the search list for the called module and loads it; error
// 6 when it is in none of them.
void LINK__search_and_load(LINK_module* module, const LINK_arguments* call, const CMSG* calling) {
  LINK__search& search = LINK__search_list_state;
  if (search.state == LINK__search_list::not_read) LINK__read_search_list();
  if (search.state == LINK__search_list::read) {
    int32_t status = 0;
    vfmRewind(&search.table, &status);
    for (;;) {
      CMSG directory;
      vfmGetRec(&search.table, &status, {&directory});
      if (status < 0) break;
      CMSG merged;
      fm1860_(&directory, &LINK__PLAIN_TYPE, &module->name, &merged, &status);
      if (status < 0) {
        LINK_report(&module->name, nullptr, status);
        return;
      }
      const LINK__opened opened = LINK__open_module(&merged, module);
      if (opened == LINK__opened::fatal) return;
      if (opened == LINK__opened::loaded_file) {
        LINK__load_sub_program(module, call, calling);
        return;
      }
    }
  }
  LINK__report_undefined(&module->name, calling);
}

// The module of a called name that is not in the module table yet.
void LINK__find_and_load(const CMSG* called, const LINK_arguments* call, const CMSG* calling) {
  if (LINK__known_undefined(called)) {
    LINK__report_undefined(called, calling);
    return;
  }
  static LINK_module module;
  module.name = *called;
  module.channel = -1;
  CMSG spec = *called;
  if (spec.length > LINK__OPEN_NAME_MAX) spec.length = LINK__OPEN_NAME_MAX;
  const LINK__opened opened = LINK__open_module(&spec, &module);
  if (opened == LINK__opened::loaded_file) LINK__load_sub_program(&module, call, calling);
  else if (opened == LINK__opened::absent) LINK__search_and_load(&module, call, calling);
  LINK_close_module(&module);
}

}  // namespace

void LINK_reference_loop() {
  while (link_error_count() >= 0) {
    CMSG called;
    CMSG calling;
    LINK_arguments call;
    int32_t end = 0;
    link_next_reference(&called, &calling, &call, &end);
    if (end != 0) return;
    link_state.last_called = called;
    link_state.last_calling = calling;
    LINK_placement placement;
    LINK_arguments stored;
    int32_t found = 0;
    link_find_module(&called, &placement, &stored, &found);
    if (found != 0) LINK_check_call(&call, &stored, &called, &calling);
    else LINK__find_and_load(&called, &call, &calling);
  }
}

void LINK_free_search_list() {
  LINK__search& search = LINK__search_list_state;
  if (search.state == LINK__search_list::read) {
    int32_t status = 0;
    vfmDelete(&search.table, &status);
  }
  search = LINK__search{};
  LINK__undefined_names.clear();
}
