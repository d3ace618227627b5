// Console output hooks: the console defaults and installed routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/ui/uistubs.h"

namespace {

// Installed routines stay in force beyond the test that set them, so the tear-down puts the
// console defaults back; the tests of the defaults rely on it.
class UiTest : public ::testing::Test {
 protected:
  void TearDown() override { UI__reset_methods(); }
};

// Shared by the recorders below and not cleared between tests, so a check on it means something
// only after a call or a clear() in the same test.
std::string written;
int32_t recorded_kind = 0;

int32_t record_line(int32_t length, const char* text) {
  // The text is taken by its length and needs no end mark: length 3 of "abcdef" gives "abc".
  written.assign(text, static_cast<std::size_t>(length));
  return 7;
}

void record_message(int32_t kind, const CMSG* message) {
  recorded_kind = kind;
  written.assign(message->text, static_cast<std::size_t>(message->length));
}

void record_formatted(const char* format, va_list args) {
  char buffer[64];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  written = buffer;
}

void record_aux() { written = "aux"; }
void record_aux_int(int32_t n) { written = "aux " + std::to_string(n); }

TEST_F(UiTest, DefaultListWriteIsOneLineOnStandardOutputWithStatusZero) {
  int32_t length = 10;
  int32_t status = -5;
  ::testing::internal::CaptureStdout();
  UI_write_list_line(&length, "0123456789 and more", &status);
  UI_flush_list();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0123456789\n");
  EXPECT_EQ(status, 0);
}

TEST_F(UiTest, ListWriteStatusComesFromTheInstalledRoutineOrStaysWithNone) {
  int32_t length = 3;
  int32_t status = -5;
  UI_set_list_methods(nullptr, record_line);
  UI_write_list_line(&length, "abcdef", &status);
  EXPECT_EQ(written, "abc");
  EXPECT_EQ(status, 7);

  UI_set_list_methods(nullptr, nullptr);
  // Set back from 7, so that a status left untouched can be told from the earlier result.
  status = -5;
  ::testing::internal::CaptureStdout();
  UI_write_list_line(&length, "abcdef", &status);
  UI_flush_list();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(status, -5);
}

TEST_F(UiTest, DefaultMessageIsCutTo132CharactersOnTheErrorStream) {
  CMSG message{};
  std::memset(message.text, 'm', sizeof message.text);
  // The length goes beyond 132 and the text is filled throughout, so the cut comes from the writer
  // and not from the text's end.
  message.length = 200;
  ::testing::internal::CaptureStderr();
  UI_write_message(1, &message);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(132, 'm') + "\n");
}

TEST_F(UiTest, InstalledRoutinesReceiveTheirCalls) {
  CMSG message{};
  message.length = 2;
  std::memcpy(message.text, "hi", 2);
  UI_set_message_method(record_message);
  UI_write_message(4, &message);
  EXPECT_EQ(written, "hi");
  EXPECT_EQ(recorded_kind, 4);

  UI_set_printf_method(record_formatted);
  UI_printf("%d-%s", 12, "x");
  EXPECT_EQ(written, "12-x");

  UI_set_aux_methods(record_aux, record_aux_int);
  UI_call_aux_method();
  EXPECT_EQ(written, "aux");
  const int32_t n = 9;
  UI_call_aux_int_method(&n);
  EXPECT_EQ(written, "aux 9");

  // Emptied first, so that the check below finds text only if a removed routine still ran.
  written.clear();
  UI_set_aux_methods(nullptr, nullptr);
  UI_call_aux_method();
  UI_call_aux_int_method(&n);
  EXPECT_EQ(written, "");
}

TEST_F(UiTest, DefaultPrintfFormatsToStandardOutput) {
  ::testing::internal::CaptureStdout();
  // 1.25 is exact in binary and lies halfway between 1.2 and 1.3, so rounding to even gives 1.2.
  UI_printf("%s %.1f|", "value", 1.25);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value 1.2|");
}

}  // namespace
