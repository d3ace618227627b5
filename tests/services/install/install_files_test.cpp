// The files that come with a program, by the program's location: the build tree's own for
// its vant and tolma, the install layout's for any other place.
#include <gtest/gtest.h>

#include <string>

#include "services/install/install.h"
#include "support/programs.h"

namespace {

TEST(InstallFiles, TheBuildTreeProgramsUseTheBuildTreeAndOthersTheInstallLayout) {
  if (!VELT_BUILD_TREE_FILES) GTEST_SKIP() << "configured without VELT_BUILD_TREE_FILES";
  const std::string vant = built_file("apps/vant/vant");
  const struct {
    std::string program;
    INSTALL_files expected;
  } cases[] = {
      {"/opt/velt/bin/vant", {"/opt/velt/share/velt/08.kof", "/opt/velt/bin/vant"}},
      {"/usr/bin/tolma", {"/usr/share/velt/08.kof", "/usr/bin/vant"}},
      {vant, {built_file("lang/08.kof"), vant}},
      {built_file("apps/tolma/tolma"), {built_file("lang/08.kof"), vant}},
      // Another program of the build tree is not one of its installed programs.
      {built_file("tests/test_services_install"),
       {built_file("share/velt/08.kof"), built_file("tests/vant")}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) {
    const INSTALL_files files = INSTALL__files_of(c.program);
    EXPECT_EQ(files.definitions_file, c.expected.definitions_file) << c.program;
    EXPECT_EQ(files.vant_program, c.expected.vant_program) << c.program;
  }
}

}  // namespace
