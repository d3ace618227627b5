// Start-up and shut-down of the file layer, its settings and options, and the texts
// of its statuses.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfi_fixture.h"
#include "core/error/error.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Resets the decoder table around each test, since texts registered by an earlier one would spoil
// the counts of registrations().
class LayerTest : public CfiTest {
 protected:
  void SetUp() override {
    CfiTest::SetUp();
    ERROR__reset_decoders();
  }
  void TearDown() override {
    CfiTest::TearDown();
    ERROR__reset_decoders();
  }

  // Counts only the ranges with this layer's base, so ranges registered by other modules do not
  // disturb the result.
  static int32_t registrations() {
    int32_t count = 0;
    const ERROR_decoder_range* ranges = ERROR__ask_decoder_ranges(&count, nullptr);
    int32_t ours = 0;
    for (int32_t i = 0; i < count; ++i) ours += ranges[i].base == CFI_ERROR_BASE ? 1 : 0;
    return ours;
  }

  static std::string status_text(int32_t status) {
    CMSG text{};
    fm1930_(&status, &text);
    return text_of(text);
  }

  // The options are applied before the OS layer starts, whatever its outcome.
  static void start_with_options(const char* options) {
    // The variable must be set before the start, because that is when the options are read.
    setenv("KORA_OPTION", options, 1);
    int32_t status = 1;
    fm1900_(&status);
  }
};

TEST_F(LayerTest, StartUpTwiceRegistersTheTextsOnce) {
  // Preset to 1, so that a 0 afterwards proves the routine stored its status.
  int32_t status = 1;
  fm1900_(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(CFI__initialised());
  EXPECT_EQ(cfiCom.init_mode, CFI_INIT_MODE_STARTUP);
  status = 1;
  fm1900_(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(registrations(), 1);
}

TEST_F(LayerTest, FailedThenRetriedStartUpRegistersTheTextsOnce) {
  TempDir doomed(true);
  // With the current directory removed, the system can no longer name it and the start fails.
  ASSERT_EQ(rmdir(doomed.path().c_str()), 0);  // the OS layer cannot learn the directory
  int32_t status = 0;
  fm1900_(&status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);
  EXPECT_FALSE(CFI__initialised());
  // The texts are registered even though the start failed, so the retry below must find them there
  // and not add a second range.
  EXPECT_EQ(registrations(), 1);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  fm1900_(&status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(CFI__initialised());
  EXPECT_EQ(registrations(), 1);
}

TEST_F(LayerTest, FirstChannelStartsTheLayerWithItsTexts) {
  write_file("a", "x");
  // No start-up call comes first: opening the first channel has to start the layer itself.
  ASSERT_EQ(open_binary("a", UD_ACC_READ), 0);
  EXPECT_TRUE(CFI__initialised());
  EXPECT_EQ(registrations(), 1);
  EXPECT_EQ(status_text(CFI_TOO_MANY_FILES), "Too many files open");
}

TEST_F(LayerTest, ShutDownClosesChannelsKeepingProtectedOnes) {
  int32_t status = 1;
  fm1901_(&status);
  EXPECT_EQ(status, 1);  // never started: the status is left alone

  fm1900_(&status);
  ASSERT_NO_FATAL_FAILURE(open_ordinary_and_protected());
  // The status is set to a non-zero value again, so that the 0 below comes from this shut-down and
  // not from the earlier start.
  status = 1;
  fm1901_(&status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(CFI__initialised());
  EXPECT_NE(access("a.new", F_OK), 0);
  EXPECT_EQ(read_file("b.new"), "ok");

  // Started again, the options are read again.
  start_with_options("-OSEDIT");
  EXPECT_TRUE(CFI__initialised());
  EXPECT_TRUE(cfiCom.flags & CFI_FLAG_OSEDIT);
}

TEST_F(LayerTest, ShutDownReportsAProtectedChannelThatCannotBeKept) {
  int32_t status = 0;
  fm1900_(&status);
  const int32_t channel = open_binary("c.new", UD_ACC_NEW);
  ASSERT_GE(channel, 0);
  block(channel)->flags |= CFI_FCB_PROTECTED;
  // Makes the keeping close of the protected channel fail. The shut-down must pass that status on,
  // yet still end with the layer marked as not initialised.
  block(channel)->sticky_status = CFI_DISK_FULL;
  fm1901_(&status);
  EXPECT_EQ(status, CFI_DISK_FULL);
  EXPECT_FALSE(CFI__initialised());
}

TEST_F(LayerTest, StatusTexts) {
  int32_t status = 0;
  fm1900_(&status);
  // Status -59 is answered with the system's own message for the error number saved here.
  cfiCom.saved_system_error = ENOTTY;
  // Zero and positive statuses give an empty text. The number in the unknown-code texts is 1020000
  // plus the magnitude of the status, so -184 gives 1020184. INT32_MIN gives 2147483648 + 1020000
  // = 2148503648, which does not fit a signed 32-bit integer, so neither negation nor sum may be
  // done in one.
  const struct {
    int32_t status;
    std::string text;
  } cases[] = {
      {0, ""},
      {7, ""},
      {-1, "File not found"},
      {-8, "CFI error: -8"},
      {-59, std::strerror(ENOTTY)},
      {-162, "CFI error: -162"},
      {-183, "Part file is a pre-V9 file"},
      {-184, "CFI: unknown error code 1020184"},
      {-200, "CFI: unknown error code 1020200"},
      {INT32_MIN, "CFI: unknown error code 2148503648"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text) << "status " << c.status;
  EXPECT_STREQ(ERROR_decode(CFI_ERROR_BASE + 153), "Editor file not initialized.");
}

TEST_F(LayerTest, OptionTokens) {
  // The rows pin down the parser's rules. Letter case is ignored, options may follow each other
  // without a blank, and the later of UPPER and LOWER wins while HINAME and LONAME add up. 999 is
  // not taken as a debug routine but 1500 is, and letters between the digits are passed over, so
  // 1a500 gives 1500. A prefix that is not accepted leaves both defaults, and one with a surplus
  // character uses the first two.
  const struct {
    const char* options;
    int16_t flags;  // letter-case and OSEDIT bits
    int16_t debug_routine;
    char prefix0;
    char prefix1;
    int16_t purge_keep;
  } cases[] = {
      {"-DEBUG=999 -upper", CFI_FLAG_UPPER, 0, '$', '!', 0},
      {"-UPPER -LOWER", CFI_FLAG_LOWER, 0, '$', '!', 0},
      {"-DEBUGX=1500", 0, 0, '$', '!', 0},
      {"-DEBUG=1a500", 0, 1500, '$', '!', 0},
      {"-PREFIX=#", 0, 0, '#', '!', 0},
      {"-PREFIX=#%&", 0, 0, '#', '%', 0},
      {"-PREFIX=a/", 0, 0, '$', '!', 0},
      {"-PURGEKEEP=7-OSEDIT", CFI_FLAG_OSEDIT, 0, '$', '!', 7},
      {"-HINAME-LONAME", CFI_FLAG_HINAME | CFI_FLAG_LONAME, 0, '$', '!', 0},
      {"---", 0, 0, '$', '!', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Returns to the state before any start, so that values from the previous row cannot carry
    // over.
    CFI__reset_module();
    start_with_options(c.options);
    // Masked, because the word also holds flags that these options do not concern.
    EXPECT_EQ(cfiCom.flags & (CFI_FLAG_CASE_BITS | CFI_FLAG_OSEDIT), c.flags);
    EXPECT_EQ(cfiCom.debug_routine, c.debug_routine);
    EXPECT_EQ(cfiCom.prefix[0], c.prefix0);
    EXPECT_EQ(cfiCom.prefix[1], c.prefix1);
    EXPECT_EQ(cfiCom.purge_keep, c.purge_keep);
  }
  EXPECT_EQ(cfiCom.debug_sub_number, 0);
  CFI__reset_module();
  start_with_options("-DEBUG=1500");
  // Naming a routine through the option sets the sub-number to -1; without the option it stays 0.
  EXPECT_EQ(cfiCom.debug_sub_number, -1);
}

TEST_F(LayerTest, DefaultsOfTheSettingsRecord) {
  int32_t status = 0;
  fm1900_(&status);
  EXPECT_EQ(cfiCom.setting13, 4);
  EXPECT_EQ(std::string(cfiCom.names[3].text, cfiCom.names[3].length), "NATIVE");
  EXPECT_EQ(cfiCom.names[2].length, 0);
  // An unused name has length 0 but blank text, so code that reads the full 16 characters still
  // sees blanks.
  EXPECT_EQ(std::string(cfiCom.names[2].text, 16), std::string(16, ' '));
  EXPECT_EQ(cfiCom.prefix[2], '>');
  for (fmFcb* entry : fcbTbl) EXPECT_EQ(entry, &CFI_nullfcb);
}

TEST_F(LayerTest, SettingsQueriesAndChanges) {
  int32_t status = 0;
  fm1900_(&status);
  // Keeps the bits outside the letter-case group, to show that item 23 replaces only its own.
  const int16_t other_flags = cfiCom.flags & ~CFI_FLAG_CASE_BITS;
  int32_t item = 23;
  int32_t value = 256;
  fm1921_(&item, &value, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cfiCom.flags & ~CFI_FLAG_CASE_BITS, other_flags);
  value = 0;
  // Items count modulo 1000: 1023 asks for item 23 and must return the 256 just stored, just as
  // 2021 below stands for 21.
  item = 1023;
  fm1920_(&item, &value, &status);
  EXPECT_EQ(value, 256);

  // Order matters across the two tables: the 9 stored for item 13 here is what the query for item
  // 13 expects. An unknown item such as 99 is a bad parameter when set but an invalid request when
  // queried.
  const struct {
    int32_t item;
    int32_t value;
    int32_t status;
  } settings[] = {{23, 300, CFI_BAD_PARAMETER},
                  {13, 9, 0},
                  {18, 0, CFI_BAD_PARAMETER},
                  {19, 0, 0},
                  {20, 0, 0},
                  {22, 0, 0},
                  {99, 0, CFI_BAD_PARAMETER}};
  for (const auto& s : settings) {
    fm1921_(&s.item, &s.value, &status);
    EXPECT_EQ(status, s.status) << "item " << s.item;
  }
  // Item 19 was set with the value 0, and its flag must nevertheless be on.
  EXPECT_TRUE(cfiCom.flags & CFI_FLAG_ITEM19);
  const struct {
    int32_t item;
    int32_t value;
    int32_t status;
  } queries[] = {{10, 2, 0},   {13, 9, 0},     {11, 0, 0},
                 {14, 253, 0}, {2021, 103, 0}, {99, -1, CFI_INVALID_REQUEST}};
  for (const auto& q : queries) {
    // Preset to -1, which the row for the unknown item expects back: a refused query must not
    // touch the value.
    value = -1;
    fm1920_(&q.item, &value, &status);
    EXPECT_EQ(status, q.status) << "item " << q.item;
    EXPECT_EQ(value, q.value) << "item " << q.item;
  }

  CMSG stored = make_spec("/some/place");
  item = 15;
  // Item 15 carries a counted string through the argument that holds an integer for the items
  // above.
  fm1921_(&item, &stored, &status);
  CMSG answer{};
  fm1920_(&item, &answer, &status);
  EXPECT_EQ(text_of(answer), "/some/place");
}

TEST_F(LayerTest, PrivilegesOutsideTheTableAreNeverHeld) {
  for (const int32_t number : {16, -1, 1003, 5}) {
    // Preset to -1, so that the 0 has to be written by the routine even for a number outside the
    // table.
    int32_t result = -1;
    fm1925_(&number, &result);
    EXPECT_EQ(result, 0) << number;
  }
}

TEST_F(LayerTest, DebugRoutineIsSetAndTheHookLetsRoutinesGoOn) {
  const int32_t routine = 1920;
  const int32_t sub_number = 3;
  fm1940_(&routine, &sub_number);
  EXPECT_EQ(cfiCom.debug_routine, 1920);
  EXPECT_EQ(cfiCom.debug_sub_number, 3);
  int32_t item = 13;
  int32_t value = 0;
  int32_t status = 1;
  cfiCom.setting13 = 4;
  // Calls the very routine just named for debugging; the hook must return and let it deliver its
  // answer.
  fm1920_(&item, &value, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(value, 4);
}

}  // namespace
