// The font-library check against small libraries written by the test.
#include "services/codeset/font_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

namespace {

constexpr int16_t kEightBitFont = 135;

// A library of 1024-byte blocks: the directory (word 1 the font count, entries of
// ten words from word 11 naming their block), then one block per font code.
void write_library(const std::string& path, int16_t font_count, const std::vector<int16_t>& codes) {
  std::vector<int16_t> words(512 * (1 + codes.size()), 0);
  words[0] = font_count;
  for (size_t i = 0; i < codes.size(); ++i) {
    words[10 + 10 * i] = static_cast<int16_t>(i + 1);
    words[512 * (i + 1)] = codes[i];
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()),
             static_cast<std::streamsize>(words.size() * sizeof(int16_t)));
}

class FontCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    UD__reset_module();
    CFI__reset_module();
    setenv("LC_ALL", "C", 1);  // a code page of no code set: eight-bit fonts are unsupported
    unsetenv("KORA_NO_CODESET_WARNING");
    library_ = dir_.file("10.kof");
    setenv("KORA_10_FILE", library_.c_str(), 1);
  }
  void TearDown() override {
    CFI__reset_module();
    UD__reset_module();
    unsetenv("KORA_10_FILE");
    unsetenv("LC_ALL");
  }
  // What the check wrote to standard output.
  std::string run_check() {
    testing::internal::CaptureStdout();
    TEXT_cs_init_8bit();
    return testing::internal::GetCapturedStdout();
  }

  RaiseCatcher catcher_;
  TempDir dir_;
  std::string library_;
};

TEST_F(FontCheck, AnEightBitFontTheSessionCannotShowIsReported) {
  write_library(library_, 2, {1, kEightBitFont});
  const std::string out = run_check();
  EXPECT_EQ(out,
            "************************************** \n"
            "Eight Bit Codeset  not supported \n "
            "Contact Technical Support to get this codeset supported. \n "
            "************************************** \n");
  EXPECT_NE(catcher_.log().find("Contact Technical Support"), std::string::npos);

  setenv("KORA_NO_CODESET_WARNING", "1", 1);
  EXPECT_EQ(run_check(), "");
}

TEST_F(FontCheck, TheMostRecentlyListedFontIsReadFirst) {
  // The first entry names a block past the end of the file, the second an eight-bit
  // font: read from the last entry back, the warning comes before the bad block.
  write_library(library_, 2, {1, kEightBitFont});
  std::fstream file(library_, std::ios::binary | std::ios::in | std::ios::out);
  const int16_t past_the_end = 30000;
  file.seekp(2 * 10);
  file.write(reinterpret_cast<const char*>(&past_the_end), sizeof past_the_end);
  file.close();
  EXPECT_NE(run_check().find("Eight Bit Codeset"), std::string::npos);
  EXPECT_EQ(catcher_.log().find("Error while reading font directory"), std::string::npos);
}

TEST_F(FontCheck, FewerEntriesThanFontsAreWarnedAbout) {
  write_library(library_, 3, {1, 2});
  EXPECT_EQ(run_check(), "WARNING: Font library should have had 3 fonts, but only 2 were defined\n");
}

TEST_F(FontCheck, MissingLibraryAndBadBlocksOnlyWriteTheLog) {
  unsetenv("KORA_10_FILE");
  EXPECT_EQ(run_check(), "");
  EXPECT_NE(catcher_.log().find("Error while translating KORA_10_FILE variable"), std::string::npos);
  EXPECT_NE(catcher_.log().find("Error Could not find the 10.kof file"), std::string::npos);

  // A directory entry naming a block past the end of the file is a read failure.
  setenv("KORA_10_FILE", library_.c_str(), 1);
  write_library(library_, 1, {kEightBitFont});
  std::vector<int16_t> directory(512, 0);
  directory[0] = 1;
  directory[10] = 30000;
  std::ofstream(library_, std::ios::binary).write(reinterpret_cast<const char*>(directory.data()), 1024);
  EXPECT_EQ(run_check(), "");
  EXPECT_NE(catcher_.log().find("Error while reading font directory"), std::string::npos);
}

}  // namespace
