/*
 * Clears inherited variables before resetting the UD and CFI modules; teardown runs in the
 * opposite order, CFI before UD, with the temporary directory variable removed last.
 */
#include "support/file_layer_test.h"

#include <cstdlib>

#include "core/mem/sm.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

void FileLayerTest::SetUp() {
  SM_init_module();
  for (const char* name : {"KORA_OPTION", "cwd", "KORA_LIB1", "KORA_LIB2", "KORA_UTIL", "KORA_PRINTER"}) {
    unsetenv(name);
  }
  setenv("KORA_TMP_DIR", dir_.path().c_str(), 1);
  UD__reset_module();
  CFI__reset_module();
}

void FileLayerTest::TearDown() {
  CFI__reset_module();
  UD__reset_module();
  unsetenv("KORA_TMP_DIR");
}
