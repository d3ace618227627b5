// Finding the environment file: the first of KORA_ENV_FILE, the current directory, HOME and
// KORA_ROOT_DIR that can be read is loaded, and only that one.
#include <cstdlib>

#include "services/env/env.h"
#include "services/env/env_internal.h"

namespace {

constexpr const char* ENV__FILE_NAME = "kora_env.dat";

// Loads ENV__FILE_NAME from the directory named by a process variable, when it is set.
bool ENV__load_from_directory_of(const char* variable) {
  const char* directory = std::getenv(variable);
  if (directory == nullptr) return false;
  std::string& path = ENV__module.search_path;
  path.assign(directory).append("/").append(ENV__FILE_NAME);
  return ENV_load_file(path.c_str()) == 0;
}

}  // namespace

int ENV_ko_init() {
  if (const char* named = std::getenv("KORA_ENV_FILE")) {
    if (ENV_load_file(named) == 0) return 0;
  }
  if (ENV__load_trusted_only(ENV__FILE_NAME) == 0) return 0;
  if (ENV__load_from_directory_of("HOME") || ENV__load_from_directory_of("KORA_ROOT_DIR")) {
    return 0;
  }
  return ENV_FILE_MISSING;
}
