// The module list of the trace-back: one node per image the dynamic loader
// has mapped (the program, its shared libraries, the kernel's vDSO), built on
// first use and kept for the run.
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/error/trace_internal.h"

namespace {

// Made on first use: start-up routines that run during static
// initialisation may ask for the list before a global would be constructed.
std::deque<ERROR_module_node>& module_list() {
  static std::deque<ERROR_module_node> list;
  return list;
}
bool modules_built = false;

std::string own_image_path() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

bool listed(uintptr_t bias, const std::string& path) {
  const std::deque<ERROR_module_node>& modules = module_list();
  return std::any_of(modules.begin(), modules.end(), [&](const ERROR_module_node& node) {
    return node.bias == bias && node.path == path;
  });
}

// dl_iterate_phdr callback: appends the image unless it is listed already.
int add_image(dl_phdr_info* info, std::size_t, void*) {
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    low = std::min<uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
    high = std::max<uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
  }
  if (low >= high) return 0;

  // The program itself comes without a name.
  const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  std::string path = name[0] != '\0' ? std::string(name) : own_image_path();
  if (listed(info->dlpi_addr, path)) return 0;

  ERROR_module_node node;
  std::size_t slash = path.rfind('/');
  node.base_name = slash == std::string::npos ? path : path.substr(slash + 1);
  node.path = std::move(path);
  node.start = low;
  node.end = high;
  node.bias = info->dlpi_addr;
  module_list().push_back(std::move(node));
  return 0;
}

void add_loaded_modules() {
  dl_iterate_phdr(add_image, nullptr);
  modules_built = true;
}

}  // namespace

void ERROR__copy_text(char* out, std::size_t size, const char* text) {
  if (size == 0) return;
  std::size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

const std::deque<ERROR_module_node>& ERROR__modules() {
  if (!modules_built) add_loaded_modules();
  return module_list();
}

bool ERROR__modules_built() { return modules_built; }

const ERROR_module_node* GetModuleForPC(const void* address) {
  auto pc = reinterpret_cast<uintptr_t>(address);
  for (const ERROR_module_node& node : ERROR__modules()) {
    if (pc >= node.start && pc < node.end) return &node;
  }
  return nullptr;
}

bool ERROR_get_shared_library_range(int n, uintptr_t* start, uintptr_t* end, char* path) {
  const std::deque<ERROR_module_node>& list = ERROR__modules();
  std::size_t index = n < 1 ? 0 : static_cast<std::size_t>(n) - 1;
  if (index >= list.size()) return false;
  const ERROR_module_node& node = list[index];
  *start = node.start;
  *end = node.end;
  ERROR__copy_text(path, ERROR_TRACE_NAME_SIZE, node.path.c_str());
  return true;
}

// A module the program loads is mapped with the modules it needs before
// dlopen returns, so one more pass over the loader's images finds them all.
void ERROR_note_module_loaded(void* handle) {
  if (handle == nullptr) return;
  add_loaded_modules();
}

bool ERROR_shared_library_unloaded() { return true; }
