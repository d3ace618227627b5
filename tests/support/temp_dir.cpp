/*
 * Makes a uniquely named directory with mkdtemp, and the destructor leaves it before deleting it.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

std::string temp_root() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

}  // namespace

TempDir::TempDir(bool enter) {
  std::string pattern = temp_root() + "/velt-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = name.data();
  if (enter) {
    previous_directory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // An empty previous_directory_ means the directory was never entered; error codes keep the
  // destructor from throwing.
  if (!previous_directory_.empty()) std::filesystem::current_path(previous_directory_, ignored);
  std::filesystem::remove_all(path_, ignored);
}
