// Translation, the by-reference form, setting variables, expansion limits and the listings.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "core/error/error.h"
#include "env_test_support.h"

namespace {

using EnvTranslate = EnvTest;

// Checks translation by pointer and by reference, name expansion and the variable listings, with
// values coming from the process environment through set() or from a loaded env.dat. counted()
// builds the counted strings that the by-reference form takes; its text must fit in message.text.
// Strings returned by ENV_expand_name belong to the caller and go back through SM_free.
CMSG counted(const std::string& text) {
  CMSG message{};
  message.length = static_cast<int32_t>(text.size());
  std::memcpy(message.text, text.data(), text.size());
  return message;
}

TEST_F(EnvTranslate, ByReferenceTranslationCutsLongValues) {
  struct Case {
    std::string value;
    int32_t maximum;
    int32_t status;
    std::string result;
  };
  const std::string value132(132, 'v');
  // A value of exactly 132 characters fits whole, but one of 133 is cut to 131, not 132. A maximum
  // of 500 does not help: 264 characters are still cut to 131.
  const Case cases[] = {
      {value132, 132, 0, value132},
      {value132 + "w", 132, ENV_BUFFER_TOO_SMALL, value132.substr(0, 131)},
      {"short", 132, 0, "short"},
      {"", 132, 0, ""},
      {value132 + value132, 500, ENV_BUFFER_TOO_SMALL, value132.substr(0, 131)},
      {"abc", 0, ENV_BUFFER_TOO_SMALL, ""},
  };
  CMSG name = counted("ENV_TEST_VALUE");
  for (const Case& c : cases) {
    set("ENV_TEST_VALUE", c.value);
    CMSG result{};
    // A wrong length to start with, so that a result left untouched is noticed, above all where
    // the answer is empty.
    result.length = 99;
    int32_t maximum = c.maximum, status = -1;
    env_ftn_translate_variable_(&name, &maximum, &result, &status);
    EXPECT_EQ(status, c.status) << c.value.size();
    EXPECT_EQ(std::string(result.text, result.length), c.result);
    // The terminator has to be there even after 132 characters, just past the counted text.
    EXPECT_EQ(result.text[result.length], '\0');
  }
  CMSG unknown = counted("ENV_TEST_UNDEFINED");
  CMSG result{};
  // For an undefined name the old length must be cleared as well, not just the status set.
  result.length = 5;
  int32_t maximum = 132, status = 0;
  env_ftn_translate_variable_(&unknown, &maximum, &result, &status);
  EXPECT_EQ(status, ENV_NO_TRANSLATION);
  EXPECT_EQ(result.length, 0);
}

TEST_F(EnvTranslate, UndefinedNamesAndTheRootDirectory) {
  EXPECT_EQ(ENV_translate_variable(nullptr), nullptr);
  EXPECT_EQ(ENV_translate_variable("ENV_TEST_UNDEFINED"), nullptr);
  // Other undefined names give null; this one raises. The fixture has cleared it, so the raise
  // does not depend on the machine running the test.
  EXPECT_TRUE(catcher_.raises([] { ENV_translate_variable("KORA_ROOT_DIR"); }, ENV_ROOT_DIR_UNSET,
                              "You must set the value of KORA_ROOT_DIR prior to running\n"));
  set("KORA_ROOT_DIR", "/opt/kora");
  EXPECT_EQ(translation("KORA_ROOT_DIR"), "/opt/kora");
}

TEST_F(EnvTranslate, SetVariableReachesTheProcessEnvironment) {
  // ENV_set_variable writes to the process environment without going through set(), so this call
  // is what saves the old value for the destructor to restore.
  unset("ENV_TEST_SET");
  EXPECT_EQ(ENV_set_variable("ENV_TEST_SET", "a value"), 0);
  EXPECT_STREQ(std::getenv("ENV_TEST_SET"), "a value");
  EXPECT_EQ(translation("ENV_TEST_SET"), "a value");
  EXPECT_EQ(ENV_set_variable(nullptr, "x"), ENV_NULL_NAME);
}

TEST_F(EnvTranslate, MatchNameNeedsTheFirstEqualsSignAtTheLength) {
  char text[] = "AB=C=D";
  ENV_variable_node node{nullptr, text};
  EXPECT_TRUE(ENV__match_name(&node, "AB", 2));
  EXPECT_FALSE(ENV__match_name(&node, "ab", 2));
  EXPECT_FALSE(ENV__match_name(&node, "A", 1));
  // An equals sign does stand at offset 4 of AB=C=D, but the first is at offset 2, so AB=C is part
  // name and part value.
  EXPECT_FALSE(ENV__match_name(&node, "AB=C", 4));
  EXPECT_FALSE(ENV__match_name(&node, "ABC", 3));
}

TEST_F(EnvTranslate, ExpandNameReportsMissingValuesAndBraces) {
  set("ENV_TEST_X", "ex");
  struct Case {
    const char* text;
    const char* result;  // null: no result
    int32_t status;
  };
  // A name ends at the first character that cannot belong to it, so the full stop after
  // ENV_TEST_UNDEFINED survives. A missing value leaves nothing in its place and sets the status,
  // but the rest is still returned; only an unclosed brace yields no string at all.
  const Case cases[] = {
      {"plain", "plain", 0},
      {"$ENV_TEST_X/${ENV_TEST_X}y", "ex/exy", 0},
      {"a$ENV_TEST_UNDEFINED.b", "a.b", ENV_NO_TRANSLATION},
      {"cost $5", "cost ", ENV_NO_TRANSLATION},  // digits make a name too
      {"a $ b", "a  b", ENV_NO_TRANSLATION},     // a "$" that starts no name goes
      {"${ENV_TEST_X", nullptr, 0},
  };
  for (const Case& c : cases) {
    int32_t status = -1;
    char* expanded = ENV_expand_name(c.text, &status);
    if (c.result == nullptr) {
      EXPECT_EQ(expanded, nullptr) << c.text;
    } else {
      ASSERT_NE(expanded, nullptr) << c.text;
      EXPECT_STREQ(expanded, c.result);
      EXPECT_EQ(status, c.status) << c.text;
    }
    SM_free(expanded);
  }
}

TEST_F(EnvTranslate, SelfReferringValuesStopAtTheSubstitutionCap) {
  set("ENV_TEST_SELF", "a$ENV_TEST_SELF");
  set("ENV_TEST_PING", "${ENV_TEST_PONG}");
  set("ENV_TEST_PONG", "b${ENV_TEST_PING}");
  int32_t status = 0;
  char* expanded = ENV_expand_name("$ENV_TEST_SELF!", &status);
  ASSERT_NE(expanded, nullptr);
  // Each substitution leaves one a and a new reference to the same name. After 100 of them the
  // remaining reference is dropped, and the text behind it, the "!", is kept.
  EXPECT_EQ(std::string(expanded), std::string(100, 'a') + "!");
  EXPECT_EQ(status, ENV_NO_TRANSLATION);
  SM_free(expanded);
  ASSERT_EQ(catcher_.notes().size(), 1u);
  EXPECT_NE(catcher_.notes()[0].find("stopped after 100 substitutions"), std::string::npos);

  write("env.dat", "LOOP=x${ENV_TEST_PING}y\n");
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  // PING gives PONG and PONG gives b and PING again, so one b costs two substitutions and the cap
  // of 100 leaves 50.
  EXPECT_EQ(translation("LOOP"), "x" + std::string(50, 'b') + "y");

  // A hundred references to an ordinary value are all substituted, without a note.
  set("ENV_TEST_X", "x");
  std::string many;
  for (int i = 0; i < 100; ++i) many += "$ENV_TEST_X";
  // The self-referring values above have left notes already, so only the difference counts.
  std::size_t notes = catcher_.notes().size();
  expanded = ENV_expand_name(many.c_str(), &status);
  EXPECT_EQ(std::string(expanded), std::string(100, 'x'));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(catcher_.notes().size(), notes);
  SM_free(expanded);
}

// The listing takes a plain printf-like function with no argument for state, so capture() collects
// its output here.
std::string printed;
int capture(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printed += line;
  return n;
}
int only_test_names(const char* name) { return std::strncmp(name, "ENV_TEST_", 9) == 0; }

TEST_F(EnvTranslate, ListingsShowProcessAndConfigurationVariables) {
  set("ENV_TEST_SHOWN", "process");
  write("env.dat", "CONFIGURED=file\nENV_TEST_SHOWN=file\n");
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  // Being global, the text would otherwise still hold the output of an earlier run of the test.
  printed.clear();
  ENV_print_filtered(only_test_names, capture);
  // rfind with position 0 can match only at the start, so this asks whether the listing begins
  // with the heading.
  EXPECT_EQ(printed.rfind("Current environment variables\n", 0), 0u);
  EXPECT_NE(printed.find("    ENV_TEST_SHOWN                   process\n"), std::string::npos);
  EXPECT_EQ(printed.find("    HOME "), std::string::npos);
  // The filter holds for the process variables only: CONFIGURED is listed though only_test_names
  // refuses it. ENV_TEST_SHOWN shows the process value, not the one from env.dat.
  EXPECT_NE(printed.find("Current configuration variables\n"
                         "    CONFIGURED                       file\n"
                         "    ENV_TEST_SHOWN                   process\n"),
            std::string::npos)
      << printed;

  testing::internal::CaptureStdout();
  ENV_print_all();
  // Brings text still in the stdio buffer into the capture before it is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Value of CONFIGURED \t is   file\nValue of ENV_TEST_SHOWN \t is   process\n");
}

TEST_F(EnvTranslate, ErrorTextsAreRegisteredAndTheRegistryFindsNothing) {
  EXPECT_STREQ(ERROR_decode(ENV_FILE_MISSING), "Environment file does not exist");
  EXPECT_STREQ(ERROR_decode(ENV_BUFFER_TOO_SMALL), "Fortran Buffer to Small for Translation");
  EXPECT_EQ(ENV_translate_registry_variable(nullptr, "Software", "Value"), nullptr);
}

}  // namespace
