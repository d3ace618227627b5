// Machine description: start-up, checking level, names and memory sizes.
#include "core/mach/mach.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/posix/posix.h"

namespace {

// Answers questions about the running machine and process, partly from state kept in this
// namespace and partly by asking the system on each call, as for page, physical memory and swap
// sizes. MACH_init_module sets the stack base and the first conversion. Other code sees base and
// checking level through const references, so it can read but not set them.
bool module_started = false;
uintptr_t stack_base = 0;
int32_t checking_level = 0;

bool username_fetched = false;
char username[MACH_USERNAME_MAX + 1];

constexpr const char* PROGRAM_NAME_UNKNOWN = "*** Program name not known ***";
char program_name[MACH_PROGRAM_NAME_MAX + 1];
bool program_name_set = false;

constexpr uintptr_t STACK_BASE_MARGIN = 2000;

}  // namespace

const uintptr_t& MACH__stack_base = stack_base;
const int32_t& MACH__checking_level = checking_level;

void MACH_init_module() {
  if (module_started) return;
  module_started = true;
  volatile char local = 0;
  const auto here = reinterpret_cast<uintptr_t>(&local);
  // Moves the base 2000 bytes toward the older frames, so callers' locals that near still count as
  // on the stack: with a stack growing down, 10000 gives 12000.
  stack_base = MACH_stack_grows_up ? here - STACK_BASE_MARGIN : here + STACK_BASE_MARGIN;
  const MACH_representation& local_machine = MACH_representations[MACH__local_machine].representation;
  MACH_set_conversion(local_machine, local_machine);
}

void MACH_convert_dummy() { MACH_init_module(); }

void MACH_set_checking_from_env(const char* variable) {
  const char* value = std::getenv(variable);
  // The tests run left to right, so value[1] is read only after value[0] has proved to be a digit;
  // "12" fails on the last one.
  if (value == nullptr || value[0] < '0' || value[0] > '2' || value[1] != '\0') return;
  checking_level = value[0] - '0';
}

int32_t MACH_ask_local_machine() { return MACH__local_machine; }

const char* MACH_ask_username() {
  if (!username_fetched) {
    username_fetched = true;
    std::strncpy(username, posix::cuserid(nullptr), MACH_USERNAME_MAX);
    username[MACH_USERNAME_MAX] = '\0';
  }
  return username;
}

const char* MACH_ask_program_name() { return program_name_set ? program_name : PROGRAM_NAME_UNKNOWN; }

void MACH_set_program_name(const char* name) {
  std::strncpy(program_name, name, MACH_PROGRAM_NAME_MAX);
  // strncpy adds no zero when the name fills the limit, so one is set here.
  program_name[MACH_PROGRAM_NAME_MAX] = '\0';
  program_name_set = true;
}

int32_t MACH_ask_page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<int32_t>(size) : 4096;
}

int32_t MACH_ask_allocation_size() { return MACH_ALLOCATION_SIZE; }

uint64_t MACH_ask_physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  return pages > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(MACH_ask_page_size()) : 0;
}

void MACH_ask_swap_details(uint64_t* total, uint64_t* available, char* flag) {
  struct sysinfo info {};
  // sysinfo counts swap in units of mem_unit bytes, hence the products.
  if (sysinfo(&info) == 0) {
    *total = static_cast<uint64_t>(info.totalswap) * info.mem_unit;
    *available = static_cast<uint64_t>(info.freeswap) * info.mem_unit;
  } else {
    *total = 0;
    *available = 0;
  }
  *flag = 0;
}
