// Text module: the string routines over tables of cases, ownership of the strings
// they make, and the errors raised while raising is on.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "core/text/text.h"

namespace {

// Fixture for the text module. Raising is turned off before each test, so bad arguments show in
// return values instead of ending the process; the death test turns it on for itself and the next
// SetUp turns it off again.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM_init_module();
    TEXT_init_module();
    TEXT_error_raise_error(false);
  }
};

// Takes a string the module returned: its text, and frees it.
std::string take(char* string) {
  // A non-fatal check is used because the fatal ones cannot stand in a function that returns a
  // value. The "<null>" text then makes the caller's comparison fail as well.
  EXPECT_NE(string, nullptr);
  if (string == nullptr) return "<null>";
  std::string copy(string);
  TEXT_free(string);
  return copy;
}

// The count runs on from test to test, so callers compare two readings.
uint32_t persistent_frees() {
  SM_statistics statistics{};
  SM_ask_statistics(&statistics);
  return statistics.persistent_frees;
}

TEST_F(TextTest, MakingStrings) {
  EXPECT_EQ(take(TEXT_copy("abc")), "abc");
  EXPECT_EQ(take(TEXT_copy(nullptr)), "");
  // The literal is split because "\xE9B" would be read as one longer hex escape. The byte above
  // 127 is dropped, leaving "AB".
  EXPECT_EQ(take(TEXT_init_string("A\xE9"
                                  "B")),
            "AB");
  EXPECT_EQ(take(TEXT_init_string("\x80\xFF")), "");
  EXPECT_EQ(take(TEXT_init_string(nullptr)), "");
  char* out = nullptr;
  EXPECT_EQ(TEXT_to_locale(&out, "x y"), 1);
  EXPECT_EQ(take(out), "x y");
  EXPECT_EQ(TEXT_to_locale(&out, nullptr), 1);
  EXPECT_EQ(take(out), "");
  EXPECT_EQ(TEXT_strlen("abcd"), 4);
  // One byte counts as one character, also above 127.
  EXPECT_EQ(TEXT_count_characters("\xE9\xE9"), 2);
  EXPECT_EQ(TEXT_strlen(nullptr), 0);
  TEXT_free(nullptr);
}

TEST_F(TextTest, AppendFreesItsFirstString) {
  const struct {
    const char* a;
    const char* b;
    const char* joined;
  } cases[] = {{"abc", "def", "abcdef"},
               {nullptr, "def", "def"},
               {"abc", nullptr, "abc"},
               {nullptr, nullptr, ""},
               {"", "", ""}};
  for (const auto& c : cases) {
    // The first string is made by the module because TEXT_append frees it; a literal could not be
    // passed.
    char* a = c.a == nullptr ? nullptr : TEXT_copy(c.a);
    // Read before the append, so that the free inside it falls within the difference.
    const uint32_t frees_before = persistent_frees();
    EXPECT_EQ(take(TEXT_append(a, c.b)), c.joined);
    // The result's own free plus the free of a.
    EXPECT_EQ(persistent_frees() - frees_before, a == nullptr ? 1u : 2u) << c.joined;
  }
}

// The count is held between 0 and the length, and the length of the result is returned: 10 on
// "abcdef" gives 6, -4 gives 0. Even a null string yields an empty result that has to be freed.
TEST_F(TextTest, Truncate) {
  const struct {
    const char* string;
    int32_t n;
    const char* result;
    int32_t length;
  } cases[] = {{"abcdef", 3, "abc", 3}, {"abcdef", 10, "abcdef", 6}, {"abcdef", 0, "", 0},
               {"abcdef", -4, "", 0},   {nullptr, 3, "", 0},         {"", 2, "", 0}};
  for (const auto& c : cases) {
    char* out = nullptr;
    EXPECT_EQ(TEXT_truncate(&out, c.string, c.n), c.length) << c.n;
    EXPECT_EQ(take(out), c.result) << c.n;
  }
}

// An extract has to fit completely: 4 + 2 reaches the end of "abcdef" at 6 and is allowed, 5 + 2
// is refused and not shortened. Starting at 6 with a count of 0 gives an empty string. The sum of
// the INT32_MAX pair does not fit in 32 bits, so it guards against a bounds check that wraps.
TEST_F(TextTest, ExtractNeverReadsOutsideTheString) {
  const struct {
    const char* string;
    int32_t start;
    int32_t n;
    const char* result;  // null: nothing extracted
  } cases[] = {
      {"abcdef", 4, 2, "ef"},     {"abcdef", 5, 2, nullptr},
      {"abcdef", 0, 6, "abcdef"}, {"abcdef", 6, 0, ""},
      {"abcdef", 7, 0, nullptr},  {"abcdef", -1, 2, nullptr},
      {"abcdef", 2, -1, nullptr}, {"abc", INT32_MAX, INT32_MAX, nullptr},
      {nullptr, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    // Starts as a pointer that is neither null nor usable, which proves that a refused extract
    // sets it to null.
    char* out = reinterpret_cast<char*>(1);
    const bool found = TEXT_extract_characters(&out, c.string, c.start, c.n);
    EXPECT_EQ(found, c.result != nullptr) << c.start << "," << c.n;
    if (c.result == nullptr) {
      EXPECT_EQ(out, nullptr);
    } else {
      EXPECT_EQ(take(out), c.result);
    }
  }
}

// Skipping stays within the string: 10 on "abc" stops at its terminator and -5 stays at the start.
TEST_F(TextTest, SkipAndTerminate) {
  const char* text = "abc";
  EXPECT_EQ(TEXT_skip_characters(text, 2), text + 2);
  EXPECT_EQ(TEXT_skip_characters(text, 10), text + 3);
  EXPECT_EQ(TEXT_skip_characters(text, -5), text);
  EXPECT_EQ(TEXT_skip_characters(nullptr, 1), nullptr);

  char buffer[8] = "abcdefg";
  // The return value is the position where the terminator went; a negative one is raised to 0.
  // With a null buffer the count comes back unchanged.
  EXPECT_EQ(TEXT_null_terminate(3, buffer), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(TEXT_null_terminate(-2, buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(TEXT_null_terminate(5, nullptr), 5);
}

TEST_F(TextTest, SearchAndCompare) {
  const char* position = nullptr;
  const char* aab = "aab";
  // The search has to start again at the second 'a' after failing at the first.
  EXPECT_TRUE(TEXT_find_string(&position, aab, "ab"));
  EXPECT_EQ(position, aab + 1);
  EXPECT_FALSE(TEXT_find_string(&position, "ab", "abc"));
  EXPECT_EQ(position, nullptr);
  // A null search string is not found, yet the position is set to the start of the text, whereas a
  // real miss sets it to null.
  EXPECT_FALSE(TEXT_find_string(&position, aab, nullptr));
  EXPECT_EQ(position, aab);

  EXPECT_EQ(TEXT_strspn("aabc", "ab"), 3);
  EXPECT_EQ(TEXT_strcspn("abc", "c"), 2);
  EXPECT_EQ(TEXT_strspn(nullptr, "a"), 0);
  EXPECT_EQ(TEXT_strcspn("abc", nullptr), 0);

  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"\xE9", "A", 1},      {"a", "b", -1},    {"ab", "a", 1},  {"x", "x", 0},
               {nullptr, nullptr, 0}, {nullptr, "", -1}, {"", nullptr, 1}};
  // The order is exactly -1, 0 or 1, and bytes compare as unsigned, so 0xE9 comes after 'A'. Null
  // equals null and sorts before the empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(TEXT_strcmp(c.a, c.b), c.order) << (c.a ? c.a : "null") << "/" << (c.b ? c.b : "null");
  }
}

TEST_F(TextTest, NumbersAndCharacters) {
  EXPECT_EQ(TEXT_atoi("42"), 42);
  EXPECT_EQ(TEXT_atoi(" -7x"), -7);
  // Values too large for 32 bits stop at the nearest limit and do not wrap.
  EXPECT_EQ(TEXT_atoi("99999999999"), INT32_MAX);
  EXPECT_EQ(TEXT_atoi("-99999999999"), INT32_MIN);
  EXPECT_EQ(TEXT_atoi(nullptr), 0);
  EXPECT_DOUBLE_EQ(TEXT_ator("2.5e1"), 25.0);
  EXPECT_DOUBLE_EQ(TEXT_ator(nullptr), 0.0);

  int32_t n = -1;
  // The character is the byte's own value, and the second result tells how many bytes it took: 1
  // here, 0 for null.
  EXPECT_EQ(TEXT_to_rune("\xE9x", &n), 0xE9);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(TEXT_to_rune(nullptr, &n), 0);
  EXPECT_EQ(n, 0);

  const unsigned char letter = 'A';
  const unsigned char high = 0xE9;
  int32_t value = -1;
  EXPECT_EQ(TEXT_is_ascii(&letter, &value), 1);
  EXPECT_EQ(value, 'A');
  // A byte above 127 also clears the value, so the 'A' left by the call before does not remain.
  EXPECT_EQ(TEXT_is_ascii(&high, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(TEXT_is_ascii(nullptr, &value), 0);

  const struct {
    unsigned char byte;
    int32_t character;
    bool replaced;
  } cases[] = {{'a', 'b', true}, {'a', 200, false}, {'a', -1, false}, {0xE9, 'b', false}};
  // Both the old byte and the new character have to be ASCII; otherwise the call returns false and
  // the byte stays as it was.
  for (const auto& c : cases) {
    unsigned char byte = c.byte;
    EXPECT_EQ(TEXT_replace_ascii(&byte, c.character), c.replaced) << c.character;
    EXPECT_EQ(byte, c.replaced ? c.character : c.byte);
  }
  // A null target counts as success, although nothing is replaced.
  EXPECT_TRUE(TEXT_replace_ascii(nullptr, 'x'));
}

TEST_F(TextTest, FormatSizesItsResult) {
  EXPECT_EQ(take(TEXT_format_string("%d-%s", 7, "x")), "7-x");
  EXPECT_EQ(take(TEXT_format_string("%s", "")), "");
  // Longer than the module's old fixed buffer of 5000 bytes.
  char* wide = TEXT_format_string("%7000d|", 1);
  ASSERT_NE(wide, nullptr);
  // The padded number takes 7000 bytes and the bar one more; the block holds one further byte for
  // the terminator, hence 7002.
  EXPECT_EQ(TEXT_strlen(wide), 7001);
  EXPECT_EQ(SM_length(wide), 7002);
  TEXT_free(wide);
}

TEST_F(TextTest, ErrorTextsAreRegistered) {
  EXPECT_STREQ(ERROR_decode(TEXT_NO_TRANSLATION), "No translation exists for the given character");
  EXPECT_STREQ(ERROR_decode(TEXT_EXTRACT_PAST_END), "Tried to extract past the end of a string\n");
  // The code after this one has no text, and an unknown code decodes to null.
  EXPECT_EQ(ERROR_decode(TEXT_EXTRACT_PAST_END + 1), nullptr);
}

TEST_F(TextTest, RaisingSwitchReturnsItsPreviousValue) {
  EXPECT_FALSE(TEXT_error_raise_error(true));
  // Turning it on a second time shows that the former value is returned, not whether anything
  // changed.
  EXPECT_TRUE(TEXT_error_raise_error(true));
  EXPECT_TRUE(TEXT_error_raise_error(false));
}

using TextDeathTest = TextTest;

// Each statement runs in a child process, so its exit does not end the tests. The same kinds of
// call return quietly in the tests above, where raising is off.
TEST_F(TextDeathTest, RaisesOnlyWhileRaisingIsOn) {
  TEXT_error_raise_error(true);
  unsigned char byte = 0xE9;
  unsigned char letter = 'a';
  char* out = nullptr;
  EXPECT_EXIT(TEXT_init_string("A\xE9"), ::testing::ExitedWithCode(1),
              "ERROR code 1510001.*\\+\\+\\+ Invalid character 0xe9");
  // A count of 0 is an internal error while raising is on; with it off, the same call gives an
  // empty string.
  EXPECT_EXIT(TEXT_truncate(&out, "abc", 0), ::testing::ExitedWithCode(1),
              "INTERNAL ERROR.*\\+\\+\\+ Zero or Negative count passed to TEXT_truncate");
  // One code covers both refusals, so the message has to tell whether the old byte or the new
  // character was at fault.
  EXPECT_EXIT(TEXT_replace_ascii(&byte, 'a'), ::testing::ExitedWithCode(1),
              "ERROR code 1510003.*\\+\\+\\+ Tried to replace non-ascii character with ascii");
  EXPECT_EXIT(TEXT_replace_ascii(&letter, 0xE9), ::testing::ExitedWithCode(1),
              "ERROR code 1510003.*\\+\\+\\+ Tried to replace ascii character with non-ascii");
}

}  // namespace
