// Command-line arguments: words kept whole, the program name, switch matching and the
// by-reference forms with their statuses.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "core/text/compiled_locale.h"
#include "services/arg/arg.h"

namespace {

// Each test begins and ends with a reset, because the module keeps its first command line and
// ignores later starts, so words left by one test would otherwise show up in the next.
class ArgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    ARG__reset_module();
  }
  void TearDown() override { ARG__reset_module(); }

  // Starts the module with these words, as the process entry would hand them over.
  void start_with(std::vector<std::string> words) {
    // The words are moved into the member before any pointer is taken, because a short string
    // usually holds its characters inside the object and a pointer taken earlier would not follow
    // the move.
    words_ = std::move(words);
    pointers_.clear();
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
    // The count leaves out the closing null pointer, as argc does, and the words are handed over
    // before the module's own start call.
    ARG_set_command_line(static_cast<int>(words_.size()), pointers_.data());
    arg_ftn_init_module_();
  }

  // Owns the characters that pointers_ refers to, so the two are replaced together.
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The length excludes the terminating zero, and the text must fit in message.text.
CMSG counted(const char* text) {
  CMSG message{};
  message.length = static_cast<int32_t>(std::strlen(text));
  std::memcpy(message.text, text, static_cast<size_t>(message.length));
  return message;
}

// Reads by length, so bytes left beyond it do not count.
std::string text_of(const CMSG& message) { return std::string(message.text, message.length); }

// Runs without start_with: the queries must answer with a placeholder, zero, null or a status
// instead of failing.
TEST_F(ArgTest, BeforeStartUpNothingIsKept) {
  EXPECT_STREQ(ARG_get_program_name(), "unknown");
  EXPECT_EQ(ARG_get_count(), 0);
  EXPECT_EQ(ARG_get_argument(0), nullptr);
  int32_t status = 0;
  EXPECT_EQ(ARG_get_switch("COMPILE", 1, &status), nullptr);
  EXPECT_EQ(status, ARG_SWITCH_NOT_FOUND);
}

TEST_F(ArgTest, WordsAreKeptWholeAsCopies) {
  const std::string long_word(300, 'x');
  start_with({"/usr/local/bin/vant", "-c", "-dir:/work/a b", long_word, "\"quoted\""});
  words_[3][0] = 'y';  // the module holds copies, not the entry's words

  int32_t count = 0;
  char** vector = nullptr;
  // The raw vector holds all five words, switches included, while the numbered arguments below
  // leave the switches out.
  ARG_get_argv(&count, &vector);
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(vector[2], "-dir:/work/a b");
  EXPECT_EQ(std::string(vector[3]), long_word);
  EXPECT_STREQ(vector[4], "\"quoted\"");
  EXPECT_STREQ(ARG_get_program_name(), "vant");
  // The two words that begin with a dash are passed over and word 0 is not counted, so the long
  // word is argument 1 and the quoted one argument 2.
  EXPECT_EQ(ARG_get_count(), 2);
  EXPECT_EQ(arg_ftn_get_count_(), 2);
  EXPECT_STREQ(ARG_get_argument(0), "/usr/local/bin/vant");
  EXPECT_EQ(std::string(ARG_get_argument(1)), long_word);
  EXPECT_STREQ(ARG_get_argument(2), "\"quoted\"");
  EXPECT_EQ(ARG_get_argument(3), nullptr);
  EXPECT_EQ(ARG_get_argument(-1), nullptr);

  // Later starts change nothing.
  ARG_set_command_line(0, nullptr);
  arg_ftn_init_module_();
  ARG__wnt_get_command();
  EXPECT_STREQ(ARG_get_program_name(), "vant");
}

// Both kinds of slash separate, an extension stays part of the name, and a word ending in a
// separator gives an empty name, not "unknown".
TEST_F(ArgTest, ProgramNameIsTheTextAfterTheLastSeparator) {
  const struct {
    const char* word0;
    const char* name;
  } cases[] = {{"vant", "vant"},
               {"./tools/vant.exe", "vant.exe"},
               {"C:\\bin\\tolma", "tolma"},
               {"dir/", ""}};
  for (const auto& c : cases) {
    // SetUp resets only before the first case; without this call the later cases would still see
    // "vant".
    ARG__reset_module();
    start_with({c.word0});
    EXPECT_STREQ(ARG_get_program_name(), c.name) << c.word0;
  }
}

// The 200 switches come first, so argument 1 sits at position 201 and argument 200 at position
// 400, both well past 127.
TEST_F(ArgTest, ArgumentsBeyondPosition127AreFound) {
  std::vector<std::string> words{"vant"};
  for (int i = 1; i <= 200; ++i) words.push_back("-s" + std::to_string(i));
  for (int i = 1; i <= 200; ++i) words.push_back("w" + std::to_string(i));
  start_with(words);
  EXPECT_EQ(ARG_get_count(), 200);
  EXPECT_STREQ(ARG_get_argument(200), "w200");
  EXPECT_EQ(ARG_get_argument(201), nullptr);
}

// A word matches when its letters, in either case, are a leading part of the name and at least the
// minimum long: "-li" fits LINK, but "-list" differs at the third letter, and "-lis" is too short
// for LIST with a minimum of 4. The value starts after the first "=" or ":", so a later one
// belongs to it. The first matching word decides, even when it has no value and a later one does.
TEST_F(ArgTest, SwitchMatching) {
  const struct {
    std::vector<std::string> switches;
    const char* name;
    int32_t minimum;
    int32_t status;
    const char* value;  // null: no value
  } cases[] = {
      {{"-l"}, "LINK", 1, ARG_SWITCH_WITHOUT_VALUE, nullptr},
      {{"-li"}, "LINK", 1, ARG_SWITCH_WITHOUT_VALUE, nullptr},
      {{"-list"}, "LINK", 1, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"-lis"}, "LIST", 4, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"-list"}, "LIST", 4, ARG_SWITCH_WITHOUT_VALUE, nullptr},
      {{"-dev=LP"}, "DEVICE", 3, 0, "LP"},
      {{"-dev:LP"}, "DEVICE", 3, 0, "LP"},
      {{"-DEV"}, "DEVICE", 3, ARG_SWITCH_WITHOUT_VALUE, nullptr},
      {{"-de=LP"}, "DEVICE", 3, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"-dev="}, "DEVICE", 3, 0, ""},
      {{"-DiR:/Work=x:y"}, "dir", 3, 0, "/Work=x:y"},
      {{"-compiler"}, "COMPILE", 1, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"-devices"}, "DEVICE", 3, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"dir:/x"}, "DIR", 3, ARG_SWITCH_NOT_FOUND, nullptr},
      {{"-c", "-compile=2", "-c=3"}, "COMPILE", 1, ARG_SWITCH_WITHOUT_VALUE, nullptr},
      {{"-dir:/a", "-dir:/b"}, "DIR", 3, 0, "/a"},
      {{"-list", "-l"}, "LINK", 1, ARG_SWITCH_WITHOUT_VALUE, nullptr},
  };
  for (const auto& c : cases) {
    ARG__reset_module();
    std::vector<std::string> words{"vant"};
    words.insert(words.end(), c.switches.begin(), c.switches.end());
    start_with(words);
    // Seeded so that a status the call leaves unwritten cannot pass for 0.
    int32_t status = -99;
    const char* value = ARG_get_switch(c.name, c.minimum, &status);
    const std::string label = c.switches.front() + " " + c.name;
    EXPECT_EQ(status, c.status) << label;
    // Null and empty differ: "-dev" gives null, while "-dev=" gives an empty string with status 0.
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr) << label;
    } else {
      EXPECT_STREQ(value, c.value) << label;
    }
  }
}

// Folding by the locale would fail both ways: "-dir" would stop matching DIR, and "iX" would
// wrongly match the word holding the byte 0xDD.
TEST_F(ArgTest, SwitchNamesFoldAsciiLettersOnly) {
  // In this locale the upper case of "i" is the dotted capital 0xDD.
  CompiledLocale locale("tr_TR", "ISO-8859-9", "tr_TR.ISO-8859-9");
  if (!locale.compiled()) GTEST_SKIP() << "localedef cannot compile tr_TR.ISO-8859-9 here";
  // The C library looks for compiled locales under LOCPATH, so it must be set before setlocale is
  // called.
  ScopedVariable path("LOCPATH", locale.directory());
  ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.ISO-8859-9"), nullptr);
  start_with({"vant", "-dir:/w", "-\xDDX"});
  int32_t status = -99;
  EXPECT_STREQ(ARG_get_switch("DIR", 3, &status), "/w");
  EXPECT_EQ(ARG_get_switch("iX", 2, &status), nullptr);
  EXPECT_EQ(status, ARG_SWITCH_NOT_FOUND);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// The program word is spelled like a valid switch here, yet the search must pass it by.
TEST_F(ArgTest, WordZeroIsNeverASwitch) {
  start_with({"-dir:/p"});
  int32_t status = 0;
  EXPECT_EQ(ARG_get_switch("DIR", 3, &status), nullptr);
  EXPECT_EQ(status, ARG_SWITCH_NOT_FOUND);
}

TEST_F(ArgTest, SwitchValueIntoCountedString) {
  const std::string long_value(200, 'v');
  start_with({"vant", "-n=ABC", "-d", "-long=" + long_value});
  const struct {
    const char* name;
    int32_t maximum;
    int32_t status;
    std::string value;
  } cases[] = {
      {"N", 3, 0, "ABC"},                   // exactly the maximum: whole
      {"N", 2, ARG_BUFFER_TOO_SMALL, "A"},  // one short: cut to maximum - 1
      {"N", 0, ARG_BUFFER_TOO_SMALL, ""},
      {"D", 10, ARG_SWITCH_WITHOUT_VALUE, ""},
      {"X", 10, ARG_SWITCH_NOT_FOUND, ""},
      {"LONG", 500, ARG_BUFFER_TOO_SMALL, long_value.substr(0, L_SPEC)},  // held to L_SPEC
  };
  for (const auto& c : cases) {
    const CMSG name = counted(c.name);
    const int32_t minimum = 1;
    // Old text in the result shows that each outcome, a missing switch included, overwrites it.
    CMSG value = counted("stale");
    EXPECT_EQ(arg_ftn_get_switch_(&name, &minimum, &c.maximum, &value), c.status) << c.name;
    EXPECT_EQ(text_of(value), c.value) << c.name << " " << c.maximum;
  }
}

// The limit is tighter than for switch values: "prog" needs a maximum of 5, and with 4 only three
// letters remain. The lowest integer checks that taking one from the maximum does not wrap round
// to a large size.
TEST_F(ArgTest, ArgumentIntoCountedString) {
  start_with({"vant", "-c", "prog"});
  const struct {
    int32_t n;
    int32_t maximum;
    int32_t status;
    const char* value;
  } cases[] = {
      {1, 5, 0, "prog"},
      {1, 4, ARG_BUFFER_TOO_SMALL, "pro"},  // a word of the maximum length is cut
      {2, 10, ARG_ARGUMENT_NOT_FOUND, ""},
      {1, INT32_MIN, ARG_BUFFER_TOO_SMALL, ""},
  };
  for (const auto& c : cases) {
    CMSG value = counted("stale");
    EXPECT_EQ(arg_ftn_get_argument_(&c.n, &c.maximum, &value), c.status) << c.maximum;
    EXPECT_EQ(text_of(value), c.value) << c.maximum;
  }
}

TEST_F(ArgTest, ErrorTextsAreRegistered) {
  start_with({"vant"});
  EXPECT_STREQ(ERROR_decode(ARG_SWITCH_NOT_FOUND), "Switch not found on command line");
  EXPECT_STREQ(ERROR_decode(ARG_BUFFER_TOO_SMALL), "Fortran Buffer too Small for value");
  EXPECT_STREQ(ERROR_decode(ARG_ARGUMENT_NOT_FOUND), "Argument not found on command line");
}

// The call is run in a child process, so its exit does not end the test program. The last argument
// is the buffer length, passed by value as Fortran does for character arguments.
TEST(ArgDeathTest, RuntimeWordFetchRaises) {
  const int32_t n = 1;
  char buffer[8];
  EXPECT_EXIT(getarg_(&n, buffer, sizeof buffer), ::testing::ExitedWithCode(1),
              "INTERNAL ERROR.*\\+\\+\\+ FTN\\(getarg\\)\\(\\) should never be referenced");
}

}  // namespace
