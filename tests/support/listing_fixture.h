// A fresh file layer and a closed listing device in a temporary working directory,
// which is also the temporary directory of print files. Shared by the tests of the
// listing device, the compiler, the linker and the driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "core/mem/sm.h"
#include "services/listing/listing.h"
#include "services/cfi/cfi_layer.h"
#include "services/state/state.h"
#include "services/ud/ud.h"
#include "services/ui/uistubs.h"
#include "support/files.h"
#include "support/temp_dir.h"

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    for (const char* name : {"KORA_OPTION", "cwd", "KORA_LIB1", "KORA_LIB2", "KORA_UTIL", "KORA_PRINTER",
                             "VBATCH_DIRECTORY"}) {
      unsetenv(name);
    }
    setenv("KORA_TMP_DIR", dir_.path().c_str(), 1);
    reset();
    // The file layer as the programs' start-up leaves it, its status texts registered.
    int32_t status = 0;
    fm1900_(&status);
    vant_init();
  }

  void TearDown() override {
    reset();
    unsetenv("KORA_TMP_DIR");
  }

  static void reset() {
    CFI__reset_module();
    UD__reset_module();
    LIST__reset_device();
    UI__reset_methods();
  }

  TempDir dir_{true};
};
