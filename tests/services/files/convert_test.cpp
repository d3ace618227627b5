// Data-format conversion at open and close, with a converter script of the test's own
// in KORA_ROOT_DIR that logs its arguments, writes OUT from IN and marks TEMPLATE.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mach/mach.h"
#include "files_fixture.h"
#include "services/dirs/cfi_dir.h"
#include "services/cfi/cfi_layer.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

// Opens and closes files with KORA_MACHINE_FORMAT set to various formats and a shell script
// standing as the converter. The script appends its arguments to CONVERTER_LOG, one a line, so the
// log shows whether it ran and how, and the text it adds shows which file it changed. Reading
// converts into a separate file before the channel is handed out; writing converts the file in
// place after the close. With CONVERTER_FAIL set the script leaves a partial OUT file and exits
// with 3, which is how the error paths are reached.
constexpr const char* converter_script = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >> "$CONVERTER_LOG"
for a in "$@"; do
  case "$a" in
    -IN:*) in="${a#-IN:}";;
    -OUT:*) out="${a#-OUT:}";;
    -TEMPLATE:*) template="${a#-TEMPLATE:}";;
  esac
done
if [ -n "$CONVERTER_FAIL" ]; then
  if [ -n "$out" ]; then echo partial > "$out"; fi
  exit 3
fi
if [ -n "$out" ]; then { printf 'converted:'; cat "$in"; } > "$out"; fi
if [ -n "$template" ]; then printf ':converted' >> "$template"; fi
exit 0
)";

// Installs the script as ko2mcon in a root directory of its own and points the environment there.
// The base class is set up first and torn down last, around everything done here.
class ConvertTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    std::filesystem::create_directory(root_);
    write_file(root_ + "/ko2mcon", converter_script);
    ASSERT_EQ(chmod((root_ + "/ko2mcon").c_str(), 0755), 0);
    setenv("KORA_ROOT_DIR", root_.c_str(), 1);
    setenv("CONVERTER_LOG", log_.c_str(), 1);
    // A value inherited from the surrounding environment would make each conversion fail.
    unsetenv("CONVERTER_FAIL");
  }
  void TearDown() override {
    unsetenv("CONVERTER_LOG");
    unsetenv("CONVERTER_FAIL");
    FilesTest::TearDown();
  }

  // The name with the type's extension, as the file layer resolves it.
  static std::string resolved(const std::string& name, int32_t type) {
    // Expected paths come from the file layer itself, so the tests need not know which extension
    // belongs to a type number.
    const CMSG spec = make_spec(name);
    CMSG full{};
    int32_t status = 1;
    fm1820_(&spec, &type, &full, &status);
    EXPECT_GE(status, 0);
    return text_of(full);
  }

  static std::string local_tag() {
    char tag[8] = {};
    const int32_t local = MACH_ask_local_machine();
    fm1873_(&local, tag);
    std::string text(tag, 3);
    // Drops the blanks that pad a short tag: for "AB " the last other character is at 1, so two
    // characters remain.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The converter's arguments, one a line, of every run so far.
  std::vector<std::string> arguments() const {
    std::vector<std::string> lines;
    std::string text = read_file(log_);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      // Relies on the newline that the script's printf puts after each argument; without one, npos
      // + 1 would wrap to 0 and the loop would start over.
      at = end + 1;
    }
    return lines;
  }

  // Files of the working directory other than those named.
  std::vector<std::string> others(const std::vector<std::string>& known) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string path = entry.path().string();
      // root_ holds the script and the log, so it is never a leftover. Paths are compared as text,
      // so the known ones must be spelled as the directory walk spells them.
      if (path != root_ && std::find(known.begin(), known.end(), path) == known.end())
        found.push_back(path);
    }
    return found;
  }

  // Asks for the path of the file actually open on the channel, which for a converted read is the
  // converter's output and not the name given to open.
  int32_t attribute_spec(int32_t channel, std::string* spec) {
    const int32_t item = CFI_ITEM_SPEC;
    CMSG value{};
    int32_t status = 1;
    fm1440_(&channel, &item, &value, &status);
    *spec = text_of(value);
    return status;
  }

  // dir_ belongs to the base class and is therefore ready when these initialisers run. The log
  // lies below root_, so SetUp has to create that directory before the script can write it.
  std::string root_ = dir_.file("root");
  std::string log_ = dir_.file("root/log");
};

TEST_F(ConvertTest, NoConverterWhenTheFormatIsUnsetOrLocalOrTheTypeIsNotAnExchangeType) {
  const std::string part = resolved("part", 21);
  write_file(part, "data");
  struct Case {
    const char* format;
    int32_t type;
  };
  const std::string local = local_tag();
  for (const Case& c : {Case{nullptr, 21}, Case{local.c_str(), 21}, Case{"DEC", 22}}) {
    if (c.format == nullptr) {
      unsetenv("KORA_MACHINE_FORMAT");
    } else {
      setenv("KORA_MACHINE_FORMAT", c.format, 1);
    }
    const int32_t channel = open_binary(part, UD_ACC_READ, c.type);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(read_bytes(channel, 4), "data");
    EXPECT_EQ(close(channel), 0);
  }
  // Only the script creates the log, so its absence shows that none of the three opens and closes
  // ran it.
  EXPECT_FALSE(file_exists(log_));
  EXPECT_EQ(read_file(part), "data");
}

TEST_F(ConvertTest, ReadingRunsTheConverterIntoAUniqueFileThatCloseRemoves) {
  const std::string source = resolved("drawing", 95);
  write_file(source, "data");
  // IB is passed on as IBM, so a shortened tag is completed; X Y;Z matches no tag and must arrive
  // whole, not split at the blank or the semicolon.
  struct Case {
    const char* format;
    const char* source;  // the SOURCE value
  };
  // A value that matches no tag is passed on as one argument, blanks and all.
  for (const Case& c : {Case{"X Y;Z", "X Y;Z"}, Case{"DEC", "DEC"}, Case{"IB", "IBM"}}) {
    // The script appends, so the log goes before each pass and the comparison sees a single run.
    std::filesystem::remove(log_);
    setenv("KORA_MACHINE_FORMAT", c.format, 1);
    const int32_t channel = open_binary("drawing", UD_ACC_READ, 95);
    ASSERT_GE(channel, 0) << c.format;
    std::string converted;
    EXPECT_EQ(attribute_spec(channel, &converted), 0);
    EXPECT_NE(converted, source);
    // Order counts as well. Reading goes from the foreign format to the local one, the reverse of
    // the conversion after a write.
    const std::vector<std::string> expected{
        "-FILET:4",      "-BATCH",           std::string("-SOURCE:") + c.source, "-DEST:" + local_tag(),
        "-IN:" + source, "-OUT:" + converted};
    EXPECT_EQ(arguments(), expected) << c.format;

    // Ten characters from the script and four from the source show that the channel reads the
    // converted copy.
    EXPECT_EQ(read_bytes(channel, 14), "converted:data");
    EXPECT_EQ(close(channel), 0);
    EXPECT_FALSE(file_exists(converted));
    EXPECT_EQ(read_file(source), "data");
  }
}

TEST_F(ConvertTest, AFailingConverterOpensNothingAndLeavesNoFile) {
  const std::string source = resolved("drawing", 95);
  write_file(source, "data");
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  setenv("CONVERTER_FAIL", "1", 1);
  EXPECT_EQ(open_binary("drawing", UD_ACC_READ, 95), CFI_CONVERSION_ERROR);
  // The open had failed, so channel 0 must be free again.
  EXPECT_EQ(CFI__open_block(0), nullptr);
  // Six arguments are one run: a failure is not tried again.
  EXPECT_EQ(arguments().size(), 6u);
  // The script wrote "partial" to its OUT file before failing, so an empty list means the file
  // layer removed it.
  EXPECT_TRUE(others({source}).empty());
}

TEST_F(ConvertTest, AKeptWrittenFileIsConvertedInPlaceAfterItsClose) {
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  const std::string target = resolved("model", 21);
  // Type 1021 resolves to the same path as 21 and is converted in the same way.
  const int32_t channel = open_binary("model", UD_ACC_NEW, 1021);
  ASSERT_GE(channel, 0);
  // A new file has nothing to convert at open; the script may run only once the data is written
  // and the channel closed.
  EXPECT_FALSE(file_exists(log_));
  const int32_t three = 3;
  int32_t status = 1;
  fm1203_(&channel, &three, "new", &status);
  EXPECT_EQ(close(channel), 0);
  const std::vector<std::string> expected{"-FILET:1", "-BATCH", "-DEST:DEC", "-SOURCE:" + local_tag(),
                                          "-TEMPLATE:" + target};
  EXPECT_EQ(arguments(), expected);
  EXPECT_EQ(read_file(target), "new:converted");

  setenv("CONVERTER_FAIL", "1", 1);
  const int32_t again = open_binary("model", UD_ACC_REPLACE, 21);
  // The open succeeds because nothing is converted yet; the failure can only come back from the
  // close.
  EXPECT_EQ(close(again), CFI_CONVERSION_ERROR);
}

TEST_F(ConvertTest, DiscardsAndClosesWithoutConversionRunNothingAndLeaveNoRecord) {
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  const int32_t discarded = open_binary("model", UD_ACC_NEW, 21);
  // Option 1 throws the file away, so there is nothing left to convert.
  EXPECT_EQ(close(discarded, 1), 0);
  const int32_t kept = open_binary("model", UD_ACC_NEW, 21);
  // Option 100 keeps the file but skips the conversion, as the check for its existence and the
  // missing log show.
  EXPECT_EQ(close(kept, 100), 0);
  EXPECT_TRUE(file_exists(resolved("model", 21)));
  // The channel number comes back for a file of another type: nothing is converted.
  const int32_t plain = open_binary("other", UD_ACC_NEW, 0);
  EXPECT_EQ(plain, kept);
  EXPECT_EQ(close(plain), 0);
  // A scratch file is never converted.
  const int32_t scratch = open_binary("scratch", UD_ACC_SCRATCH, 21);
  ASSERT_GE(scratch, 0);
  EXPECT_EQ(close(scratch), 0);
  EXPECT_FALSE(file_exists(log_));
}

TEST_F(ConvertTest, AChannelClosedAtShutDownLeavesNoConversionForALaterListing) {
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  ASSERT_EQ(open_binary("model", UD_ACC_NEW, 21), 0);
  int32_t status = 1;
  // Shutting down closes the channel without a close call of its own; the start after it makes the
  // layer usable again.
  fm1901_(&status);
  fm1900_(&status);
  const CMSG here = make_spec(".");
  const CMSG pattern = make_spec("*");
  const int32_t options = 0;
  int32_t listing = -1;
  fm1060_(&here, &options, &options, &pattern, &listing);
  // The listing has to get channel 0, the number the model file had. Otherwise closing it could
  // not reveal a conversion still recorded for that number.
  ASSERT_EQ(listing, 0);
  EXPECT_EQ(close(listing), 0);
  EXPECT_FALSE(file_exists(log_));
}

TEST_F(ConvertTest, AppendingOrUpdatingAConvertedTypeIsRefused) {
  write_file(resolved("model", 21), "old");
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  EXPECT_EQ(open_binary("model", UD_ACC_APPEND, 21), CFI_INVALID_REQUEST);
  EXPECT_EQ(open_binary("model", UD_ACC_UPDATE, 21), CFI_INVALID_REQUEST);
  // CFI_NO_CONVERSION added to the access code lifts the refusal. Getting channel 0 also shows
  // that the two refused opens kept no channel.
  EXPECT_EQ(open_binary("model", UD_ACC_UPDATE + CFI_NO_CONVERSION, 21), 0);
  EXPECT_FALSE(file_exists(log_));
}

TEST_F(ConvertTest, ClosingWithoutConversionRemovesTheConvertedFileOfAReadChannel) {
  const std::string source = resolved("drawing", 95);
  write_file(source, "data");
  setenv("KORA_MACHINE_FORMAT", "DEC", 1);
  // Closing all channels at once and closing one with option 100 must both delete the temporary
  // copy: skipping the conversion does not mean leaving its file behind.
  for (bool close_all : {true, false}) {
    int32_t channel = open_binary("drawing", UD_ACC_READ, 95);
    ASSERT_GE(channel, 0);
    std::string converted;
    // The path has to be asked for while the channel is open, as it is needed after the close to
    // look for the file.
    attribute_spec(channel, &converted);
    EXPECT_TRUE(file_exists(converted));
    if (close_all) {
      fm1410_();
    } else {
      EXPECT_EQ(close(channel, 100), 0);
    }
    EXPECT_FALSE(file_exists(converted)) << close_all;
    EXPECT_EQ(read_file(source), "data");
  }
}

}  // namespace
