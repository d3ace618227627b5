// The module files of failed compiles: known by the file, not by its name, so that a module
// written anew under the same name is not refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "services/cmsg/cmsg.h"
#include "services/state/failed_compiles.h"
#include "support/file_layer_test.h"
#include "support/files.h"

namespace {

class FailedCompiles : public FileLayerTest {
 protected:
  void TearDown() override {
    sys_forget_failed_compiles();
    FileLayerTest::TearDown();
  }
  static CMSG spec(const std::string& text) {
    CMSG counted;
    CMSG_convert_c_to_cmsg(text.c_str(), &counted);
    return counted;
  }
  const char* failed(const std::string& name) const {
    const CMSG full = spec(dir_.file(name));
    return sys_failed_compile_of(&full);
  }
};

TEST_F(FailedCompiles, TheOldModuleFileIsKnownAndANewOneIsNot) {
  write_file(dir_.file("sub.vei"), "old module");
  write_file(dir_.file("other.vei"), "another module");
  const CMSG module = spec("sub");  // without its extension, as a link names it
  sys_note_failed_compile(&module, "sub");
  ASSERT_NE(failed("sub.vei"), nullptr);
  EXPECT_STREQ(failed("sub.vei"), "sub");
  EXPECT_EQ(failed("other.vei"), nullptr);

  // Replaced through a side file, as a compile that succeeds later in the run replaces it.
  write_file(dir_.file("side"), "new module");
  ASSERT_EQ(std::rename(dir_.file("side").c_str(), dir_.file("sub.vei").c_str()), 0);
  EXPECT_EQ(failed("sub.vei"), nullptr);

  // No module file: nothing is noted.
  const CMSG absent = spec("absent");
  sys_note_failed_compile(&absent, "absent");
  write_file(dir_.file("absent.vei"), "module");
  EXPECT_EQ(failed("absent.vei"), nullptr);
}

}  // namespace
