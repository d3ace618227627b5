// Code sets: the code page of the user's locale, the session and file settings, and
// the 8-bit conversion tables checked against the system's own converter.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <iconv.h>
#include <string>

#include "core/mem/sm.h"
#include "core/text/compiled_locale.h"
#include "core/text/text.h"

namespace {

// Fixture for the code set tests. The file and session code sets outlive a single test, so
// TearDown puts back CP437 for files and undetermined for the session; SettersReturnTheirValue
// relies on finding that undetermined value.
class CodesetTest : public ::testing::Test {
 protected:
  void SetUp() override { SM_init_module(); }
  void TearDown() override {
    OM_set_file_codeset(OM_CODESET_CP437);
    OM_set_session_codeset(OM_CODESET_UNDETERMINED);
  }
  // Sets the one pair in this suite for which the conversions change bytes.
  // OtherCodeSetPairsChangeNothing checks four other pairs, this one reversed among them.
  static void convert_iso8859_5_for_cp866() {
    OM_set_file_codeset(OM_CODESET_ISO8859_5);
    OM_set_session_codeset(OM_CODESET_CP866);
  }
};

// Follows each name through two lookups: "IBM850" gives "850", which gives the Western code set,
// as "1252" does. An unknown or null name gives an empty string, not null, and the empty string
// maps to unsupported. Names match by case, so "cp866" is unknown.
TEST_F(CodesetTest, CharacterSetToCodePageToCodeset) {
  const struct {
    const char* charset;
    const char* code_page;
    int32_t codeset;
  } cases[] = {
      {"CP437", "437", OM_CODESET_CP437},
      {"IBM437", "437", OM_CODESET_CP437},
      {"IBM850", "850", OM_CODESET_WESTERN},
      {"CP1252", "1252", OM_CODESET_WESTERN},
      {"IBM852", "852", OM_CODESET_CP852},
      {"IBM862", "862", OM_CODESET_CP862},
      {"IBM866", "866", OM_CODESET_CP866},
      {"CP866", "866", OM_CODESET_CP866},
      {"WINDOWS-31J", "932", OM_CODESET_CP932},
      {"UTF-8", "", OM_CODESET_UNSUPPORTED},
      {"ANSI_X3.4-1968", "", OM_CODESET_UNSUPPORTED},
      {"ISO-8859-5", "", OM_CODESET_UNSUPPORTED},
      {"cp866", "", OM_CODESET_UNSUPPORTED},
      {nullptr, "", OM_CODESET_UNSUPPORTED},
  };
  for (const auto& c : cases) {
    const char* code_page = TEXT_cs__code_page_of_charset(c.charset);
    // A null char pointer must not be streamed, so the null case prints a word instead.
    EXPECT_STREQ(code_page, c.code_page) << (c.charset ? c.charset : "null");
    EXPECT_EQ(TEXT_cs__codeset_of_code_page(code_page), c.codeset) << code_page;
  }
  // "8660" guards against matching by prefix: it begins with the known "866" but has to be
  // refused.
  EXPECT_EQ(TEXT_cs__codeset_of_code_page("737"), OM_CODESET_UNSUPPORTED);
  EXPECT_EQ(TEXT_cs__codeset_of_code_page("8660"), OM_CODESET_UNSUPPORTED);
  EXPECT_EQ(TEXT_cs__codeset_of_code_page(nullptr), OM_CODESET_UNSUPPORTED);
}

TEST_F(CodesetTest, SettersReturnTheirValue) {
  EXPECT_EQ(OM_ask_session_codeset(), OM_CODESET_UNDETERMINED);
  EXPECT_EQ(OM_set_session_codeset(OM_CODESET_CP866), OM_CODESET_CP866);
  EXPECT_EQ(OM_ask_session_codeset(), OM_CODESET_CP866);
  EXPECT_EQ(OM_set_file_codeset(OM_CODESET_ISO8859_5), OM_CODESET_ISO8859_5);
}

// What the system's converter makes of one byte, or -1 when it has no mapping.
int iconv_byte(const char* to, const char* from, unsigned char byte) {
  // iconv_open takes the target code set first, hence the parameter order. A missing converter
  // gives -2, which keeps it apart from the -1 of an unmapped byte.
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_p = in;
  char* out_p = out;
  size_t in_left = 1;
  size_t out_left = sizeof out;
  const size_t done = iconv(converter, &in_p, &in_left, &out_p, &out_left);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || out_p - out != 1) return -1;
  // The cast keeps bytes from 128 up positive; as signed chars they could be mistaken for the
  // negative results.
  return static_cast<unsigned char>(out[0]);
}

// Every byte 1 to 255 in a row.
std::string all_bytes() {
  std::string bytes;
  // Zero is left out because it would end the string, so byte b stands at index b - 1.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST_F(CodesetTest, ReadingTableFollowsThePublishedMappings) {
  // Without a converter each lookup would give -2, and the loop below would take that for an
  // unmapped byte and expect '#'.
  ASSERT_NE(iconv_byte("CP866", "ISO-8859-5", 'A'), -2) << "no converter for these code sets";
  convert_iso8859_5_for_cp866();
  std::string text = all_bytes();
  OM_convert_8bit_string_read(reinterpret_cast<unsigned char*>(text.data()));
  for (int b = 1; b < 256; ++b) {
    int expected = b;
    // In ISO 8859-5 these are the upper control codes and, at 160, the no-break space; they are
    // read as blanks. Byte 173, the soft hyphen, becomes a plain hyphen.
    if (b >= 128 && b <= 160) {
      expected = ' ';
    } else if (b == 173) {
      expected = '-';
    } else if (b > 160) {
      const int mapped = iconv_byte("CP866", "ISO-8859-5", static_cast<unsigned char>(b));
      expected = mapped < 0 ? '#' : mapped;
    }
    EXPECT_EQ(static_cast<unsigned char>(text[b - 1]), expected) << "byte " << b;
  }
}

TEST_F(CodesetTest, WritingTableFollowsThePublishedMappings) {
  ASSERT_NE(iconv_byte("ISO-8859-5", "CP866", 'A'), -2) << "no converter for these code sets";
  convert_iso8859_5_for_cp866();
  std::string text = all_bytes();
  auto* source = reinterpret_cast<unsigned char*>(text.data());
  unsigned char* written = OM_convert_8bit_string_write(source);
  // Unlike reading, which converts in place, writing hands back a new transient string that the
  // caller frees.
  ASSERT_NE(written, source);
  EXPECT_TRUE(SM_is_transient(written));
  for (int b = 1; b < 256; ++b) {
    int expected = b;
    if (b == 255) {
      expected = ' ';  // the no-break space is written as a blank, as it is read
    } else if (b >= 128) {
      // A byte with no counterpart is written as a blank, whereas reading marks it with '#'.
      const int mapped = iconv_byte("ISO-8859-5", "CP866", static_cast<unsigned char>(b));
      expected = mapped < 0 ? ' ' : mapped;
    }
    EXPECT_EQ(written[b - 1], expected) << "byte " << b;
  }
  EXPECT_EQ(written[255], 0);
  EXPECT_EQ(text, all_bytes()) << "the argument is left as it was";
  SM_free(written);
}

// Fixed values that need no system converter. 0xB6 and 0x86 are the same Cyrillic letter in the
// two code sets; 0xF2 has no place in CP866, and 0xC4, a box-drawing line, has none in ISO 8859-5.
TEST_F(CodesetTest, CyrillicLettersBothWays) {
  convert_iso8859_5_for_cp866();
  unsigned char read[] = {0xB6, 0xF2, 'a', 0};
  OM_convert_8bit_string_read(read);
  EXPECT_EQ(read[0], 0x86);
  EXPECT_EQ(read[1], '#');
  EXPECT_EQ(read[2], 'a');

  unsigned char to_write[] = {0x86, 0xC4, 0};
  unsigned char* written = OM_convert_8bit_string_write(to_write);
  EXPECT_EQ(written[0], 0xB6);
  EXPECT_EQ(written[1], ' ');
  SM_free(written);

  // Even an empty string comes back as a new string to free; null comes back as null.
  unsigned char empty[] = {0};
  written = OM_convert_8bit_string_write(empty);
  ASSERT_NE(written, empty);
  EXPECT_EQ(written[0], 0);
  SM_free(written);
  OM_convert_8bit_string_read(nullptr);
  EXPECT_EQ(OM_convert_8bit_string_write(nullptr), nullptr);
}

TEST_F(CodesetTest, OtherCodeSetPairsChangeNothing) {
  const struct {
    int32_t file;
    int32_t session;
  } pairs[] = {{OM_CODESET_CP437, OM_CODESET_CP866},
               {OM_CODESET_ISO8859_5, OM_CODESET_CP437},
               {OM_CODESET_ISO8859_5, OM_CODESET_UNDETERMINED},
               {OM_CODESET_CP866, OM_CODESET_ISO8859_5}};
  for (const auto& pair : pairs) {
    OM_set_file_codeset(pair.file);
    OM_set_session_codeset(pair.session);
    unsigned char text[] = {0xB6, 0xC4, 0};
    // With nothing to convert the argument itself is returned, so the result must not be freed
    // here: it is an array on the stack.
    EXPECT_EQ(OM_convert_8bit_string_write(text), text);
    OM_convert_8bit_string_read(text);
    EXPECT_EQ(text[0], 0xB6);
    EXPECT_EQ(text[1], 0xC4);
  }
}

TEST_F(CodesetTest, SessionCodesetFromTheUserLocaleKeepsDecimalPoints) {
  // Code page 866 with Russian conventions, whose decimal separator is a comma.
  CompiledLocale locale("ru_RU", "IBM866", "ru_RU.IBM866");
  if (!locale.compiled()) GTEST_SKIP() << "localedef cannot compile ru_RU.IBM866 here";
  // Both variables are declared after the locale, so they are put back before its directory is
  // removed.
  ScopedVariable path("LOCPATH", locale.directory());
  ScopedVariable all("LC_ALL", "ru_RU.IBM866");

  char* code_page = nullptr;
  EXPECT_EQ(TEXT_cs_get_codeset(&code_page), OM_CODESET_CP866);
  EXPECT_STREQ(code_page, "866");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "ru_RU.IBM866");
  char printed[16];
  // printf takes its decimal separator from LC_NUMERIC. Had that followed the user's locale too,
  // this would print "2,5".
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  EXPECT_STREQ(printed, "2.5");
  // The locale belongs to the whole process and is not restored by the scoped variables, so it is
  // set back by hand.
  std::setlocale(LC_ALL, "C");
}

// The character set here is UTF-8, which has no code page in the table, so the text is empty and
// the code set unsupported.
TEST_F(CodesetTest, UnicodeLocaleHasNoCodeset) {
  ScopedVariable all("LC_ALL", "C.UTF-8");
  char* code_page = nullptr;
  EXPECT_EQ(TEXT_cs_get_codeset(&code_page), OM_CODESET_UNSUPPORTED);
  EXPECT_STREQ(code_page, "");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
