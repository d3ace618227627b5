// Where the files that come with the programs are, from the program's own location.
#include <unistd.h>

#include <filesystem>

#include "services/install/install.h"
#include "services/install/install_layout.h"

namespace fs = std::filesystem;

namespace {

// The numbered file that the definitions file is.
constexpr int32_t INSTALL__DEFINITIONS_FILE_NUMBER = 8;

std::string INSTALL__own_path() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

// The build tree's programs as they resolve now (the build tree may be reached through
// symbolic links).
bool INSTALL__is_build_program(const fs::path& program) {
  std::error_code error;
  for (const char* built : {INSTALL_LAYOUT_BUILD_VANT, INSTALL_LAYOUT_BUILD_TOLMA}) {
    if (fs::equivalent(program, built, error)) return true;
  }
  return false;
}

const INSTALL_files& INSTALL__own_files() {
  static const INSTALL_files files = INSTALL__files_of(INSTALL__own_path());
  return files;
}

const char* INSTALL__or_null(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

}  // namespace

INSTALL_files INSTALL__files_of(const std::string& program_path) {
  if (program_path.empty()) return {};
  const fs::path program(program_path);
  if (INSTALL_LAYOUT_HAS_BUILD_TREE_FILES && INSTALL__is_build_program(program)) {
    return {INSTALL_LAYOUT_BUILD_DEFINITIONS, INSTALL_LAYOUT_BUILD_VANT};
  }
  const fs::path programs = program.parent_path();
  return {(programs / INSTALL_LAYOUT_DEFINITIONS_FROM_BIN).lexically_normal().string(),
          (programs / "vant").string()};
}

const char* INSTALL_ask_numbered_file(int32_t file_number) {
  if (file_number != INSTALL__DEFINITIONS_FILE_NUMBER) return nullptr;
  return INSTALL__or_null(INSTALL__own_files().definitions_file);
}

const char* INSTALL_ask_vant_program() { return INSTALL__or_null(INSTALL__own_files().vant_program); }
