// Counted strings: the module's decoder and the converters' boundaries.

#include "services/cmsg/cmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/error/error.h"
#include "core/mem/sm.h"

namespace {

// A counted string whose text bytes are all `fill` before a converter writes it.
CMSG filled_cmsg(char fill) {
  CMSG message;
  // A length no converter produces, so finding it again proves that a refused conversion left the
  // destination alone.
  message.length = -99;
  std::memset(message.text, fill, sizeof message.text);
  return message;
}

// The text must fit the array, as there is no check here. Bytes behind it stay '#', so a converter
// that reads beyond the length gives itself away.
CMSG cmsg_of(const std::string& text) {
  CMSG message = filled_cmsg('#');
  message.length = static_cast<int32_t>(text.size());
  std::memcpy(message.text, text.data(), text.size());
  return message;
}

// Goes by the length and not by a terminator, so zero bytes inside the text are kept. The length
// must not be negative.
std::string text_of(const CMSG& message) { return std::string(message.text, message.length); }

TEST(CmsgModule, RegistersItsTextsOnce) {
  // Forgets an earlier initialisation, so that the first call below registers and only the second
  // has nothing to do.
  CMSG__reset_module();
  SM_init_module();  // registers the storage manager's texts, which are not counted here
  int32_t before = 0;
  int32_t capacity = 0;
  ERROR__ask_decoder_ranges(&before, &capacity);
  CMSG_init_module();
  CMSG_init_module();
  int32_t after = 0;
  ERROR__ask_decoder_ranges(&after, &capacity);
  EXPECT_EQ(after, before + 1);
  EXPECT_STREQ(ERROR_decode(1135000), "Source pointer points to NULL");
  EXPECT_STREQ(ERROR_decode(1135001), "destination pointer points to NULL");
  EXPECT_STREQ(ERROR_decode(1135002), "The input string is longer then L_SPEC");
  EXPECT_STREQ(ERROR_decode(1135003), "The source CMSG struct is corrupt");
  // One past the last text: the decoder answers with a null pointer, not with a general message.
  EXPECT_EQ(ERROR_decode(1135004), nullptr);
}

TEST(CmsgZeroTerminated, CToCmsgBoundaries) {
  struct Case {
    std::size_t length;
    int32_t status;
  };
  // 132 characters are the most that fit, 133 the first length refused.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{132, 0}, Case{133, CMSG_INPUT_TOO_LONG},
                       Case{500, CMSG_INPUT_TOO_LONG}}) {
    SCOPED_TRACE(c.length);
    const std::string source(c.length, 'x');
    CMSG destination = filled_cmsg('#');
    ASSERT_EQ(CMSG_convert_c_to_cmsg(source.c_str(), &destination), c.status);
    if (c.status == 0) {
      EXPECT_EQ(text_of(destination), source);
      // The terminator follows the text without being counted; for 132 characters it lies at index
      // 132, so the array needs at least 133 bytes.
      EXPECT_EQ(destination.text[c.length], '\0');
    } else {
      EXPECT_EQ(destination.length, -99);
      EXPECT_EQ(destination.text[0], '#');
    }
  }
  CMSG destination = filled_cmsg('#');
  EXPECT_EQ(CMSG_convert_c_to_cmsg(nullptr, &destination), CMSG_SOURCE_NULL);
  EXPECT_EQ(CMSG_convert_c_to_cmsg("a", nullptr), CMSG_DESTINATION_NULL);
  EXPECT_EQ(destination.length, -99);
}

TEST(CmsgZeroTerminated, CmsgToCBoundaries) {
  struct Case {
    int32_t length;
    int32_t status;
  };
  for (const Case c : {Case{0, 0}, Case{5, 0}, Case{132, 0}, Case{133, CMSG_SOURCE_CORRUPT},
                       Case{200, CMSG_SOURCE_CORRUPT}, Case{-1, CMSG_SOURCE_CORRUPT}}) {
    SCOPED_TRACE(c.length);
    CMSG source = filled_cmsg('y');
    // The text stays fully filled and only the length varies, so the refusals of 133, 200 and -1
    // rest on the length alone.
    source.length = c.length;
    char destination[200];
    std::memset(destination, '#', sizeof destination);
    ASSERT_EQ(CMSG_convert_cmsg_to_c(&source, destination), c.status);
    if (c.status == 0) {
      // Reading up to the terminator also proves that the zero byte was put directly after the
      // last character.
      EXPECT_EQ(std::string(destination), std::string(c.length, 'y'));
    } else {
      EXPECT_EQ(destination[0], '#');
    }
  }
  const CMSG source = cmsg_of("abc");
  char destination[8];
  EXPECT_EQ(CMSG_convert_cmsg_to_c(nullptr, destination), CMSG_SOURCE_NULL);
  EXPECT_EQ(CMSG_convert_cmsg_to_c(&source, nullptr), CMSG_DESTINATION_NULL);
}

TEST(CmsgField, CharToCmsgTrimsOnlyBlanks) {
  struct Case {
    std::string field;
    int32_t maximum;
    std::string expected;
  };
  // 144 characters: cutting to 132 leaves 130 letters and two blanks, which are then trimmed.
  // Trimming first would stop at "tail", and the two blanks would remain in the result.
  const std::string long_field = std::string(130, 'z') + std::string(10, ' ') + "tail";
  // Only blanks are trimmed: the row with a zero byte keeps it and has length 3, and the tabs stay
  // too.
  const Case cases[] = {
      {std::string(80, ' '), 132, ""},
      {"AB  ", 132, "AB"},
      {std::string("AB\0 ", 4), 132, std::string("AB\0", 3)},
      {"A\tB\t ", 132, "A\tB\t"},
      {"", 132, ""},
      {std::string(200, 'q'), 132, std::string(132, 'q')},
      // Cut to the maximum first, then trimmed.
      {long_field, 132, std::string(130, 'z')},
      {"ABCDEF", 4, "ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CMSG destination = filled_cmsg('#');
    // Follows the Fortran convention: arguments go by address, and the length of the character
    // field comes by value at the end.
    cmsg_ftn_convert_char_to_cmsg_(c.field.data(), &c.maximum, &destination,
                                   static_cast<int32_t>(c.field.size()));
    EXPECT_EQ(text_of(destination), c.expected);
    // The first `maximum` text bytes are blank past the value; the rest untouched.
    EXPECT_EQ(std::string(destination.text + destination.length, c.maximum - destination.length),
              std::string(c.maximum - destination.length, ' '));
    // The byte just past the maximum still holds the filler, so neither padding nor a terminator
    // may be written there.
    EXPECT_EQ(destination.text[c.maximum], '#');
  }
}

TEST(CmsgField, CmsgToCharPadsOrCuts) {
  struct Case {
    int32_t length;
    int32_t field_length;
    std::string expected;
  };
  for (const Case& c : {Case{5, 3, "HEL"}, Case{5, 8, "HELLO   "}, Case{5, 5, "HELLO"},
                        Case{0, 4, "    "}, Case{-1, 4, "    "}}) {
    SCOPED_TRACE(c.length);
    CMSG source = cmsg_of("HELLO");
    // Lengths 0 and -1 are set over a text that is still "HELLO", so the blank result shows that
    // the length decides and that a negative one counts as empty.
    source.length = c.length;
    // One byte longer than the field; the '#' must survive, since a Fortran field gets no
    // terminator.
    std::string field(c.field_length + 1, '#');
    cmsg_ftn_convert_cmsg_to_char_(&source, field.data(), c.field_length);
    EXPECT_EQ(field, c.expected + "#");
  }
}

TEST(CmsgField, ByteArraysFromFields) {
  struct Case {
    std::string field;
    int32_t count;
    std::string zero_filled;   // xlcs_
    std::string blank_filled;  // cmsg_ftn_convert_char_to_int_
  };
  // Fields are copied as they are, trailing blanks included, and cut at the count. The two
  // routines differ only in the filler behind a short field, and a count of 0 writes nothing.
  const Case cases[] = {
      {"ABC", 6, std::string("ABC\0\0\0", 6), "ABC   "},
      {"ABCD", 2, "AB", "AB"},
      {"AB  ", 4, "AB  ", "AB  "},
      {"AB", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + "/" + std::to_string(c.count));
    const auto field_length = static_cast<int32_t>(c.field.size());
    // Twelve bytes are more than any count here, so the tail of '#' reveals a write beyond the
    // count.
    std::string bytes(12, '#');
    xlcs_(c.field.data(), &c.count, bytes.data(), field_length);
    EXPECT_EQ(bytes, c.zero_filled + std::string(12 - c.count, '#'));
    bytes.assign(12, '#');
    // The count comes before the field here, the reverse of xlcs_.
    cmsg_ftn_convert_char_to_int_(&c.count, c.field.data(), bytes.data(), field_length);
    EXPECT_EQ(bytes, c.blank_filled + std::string(12 - c.count, '#'));
  }
}

}  // namespace
