/*
 * Puts the layer under test into the same known state before and after a test: its variables are
 * out of the environment, its module is reset and the flags are zero. Starting the layer is left
 * to the test, so that variables can be set between the reset and the start.
 */
#include "ud_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/ud/ud.h"

std::string list_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so without sorting the joined string could not be
  // compared.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

void UdTest::clear_environment() {
  for (const char* name : {"cwd", "KORA_LIB1", "KORA_LIB2", "KORA_UTIL", "KORA_PRINTER", "KORA_TMP_DIR",
                           "TMP", "MB_CHARS"}) {
    unsetenv(name);
  }
}

void UdTest::SetUp() {
  SM_init_module();
  clear_environment();
  UD__reset_module();
  cfiCom.flags = 0;
  cfiCom.prefix[0] = '$';
  cfiCom.prefix[1] = '!';
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  cwd_ = buffer;
}

void UdTest::start() { ASSERT_EQ(udInit(), 0); }

void UdTest::TearDown() {
  UD__reset_module();
  clear_environment();
  cfiCom.flags = 0;
}
