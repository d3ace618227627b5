// Error-report hooks and the inert debug tokens.

#include "core/fpe/tserr.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "core/fpe/rdebug.h"

namespace {

// Checks which hook receives an error report and with what text, and that debug tokens stay
// unknown whatever is set. The hooks store what they are given in file-scope variables, which
// TserrTest clears before each test, and its TearDown removes the hooks again. Fatal reports are
// made in child processes. The Rdebug tests have no fixture, and the one that raises an error sets
// up and resets the error module itself.
std::vector<std::string> put_messages;
std::vector<std::pair<std::string, int32_t>> reports;
bool decode_deals_with_it = false;
int decode_calls = 0;

void put_message(const CMSG* message) {
  // The text is both counted and terminated: at the full 132 characters, the terminator stands at
  // index 132.
  EXPECT_EQ(message->text[message->length], '\0');
  put_messages.emplace_back(message->text, message->length);
}
void report(const char* message, int32_t number) { reports.emplace_back(message, number); }
bool decode(int32_t, const char*) {
  ++decode_calls;
  return decode_deals_with_it;
}

class TserrTest : public testing::Test {
 protected:
  void SetUp() override {
    put_messages.clear();
    reports.clear();
    decode_deals_with_it = false;
    decode_calls = 0;
  }
  void TearDown() override { TSERR_register_output_methods(nullptr, nullptr, nullptr); }
};

TEST_F(TserrTest, PutMessageTakesAtMost132CharactersOfTheField) {
  const std::string text(200, 't');
  const int32_t severity = 0;
  const int32_t length = 200;
  tserr_(&severity, &length, text.data(), 200);  // no hook: nothing happens
  TSERR_register_output_methods(put_message, nullptr, nullptr);
  struct Case {
    int32_t length;
    int32_t field_length;
    std::size_t taken;
  };
  // The text taken is the smallest of the length, the field length and 132, and a negative length
  // counts as 0: 50/3 gives 3 and -1/20 gives 0. An empty message still reaches the hook once.
  for (const Case c : {Case{200, 200, 132}, Case{132, 200, 132}, Case{133, 133, 132}, Case{10, 20, 10},
                       Case{50, 3, 3}, Case{-1, 20, 0}, Case{0, 20, 0}}) {
    SCOPED_TRACE(testing::Message() << c.length << "/" << c.field_length);
    put_messages.clear();
    // The text is 200 characters long whatever field length is passed, so reading past the field
    // would show as extra characters.
    tserr_(&severity, &c.length, text.data(), c.field_length);
    ASSERT_EQ(put_messages.size(), 1u);
    EXPECT_EQ(put_messages[0], std::string(c.taken, 't'));
  }
}

TEST_F(TserrTest, ReportGoesToTheDecodeHookFirst) {
  TSERR_report_error(1, "no hooks", 5);
  TSERR_register_output_methods(nullptr, report, nullptr);
  TSERR_report_error(0, "reported", 7);
  TSERR_register_output_methods(nullptr, report, decode);
  TSERR_report_error(1, "declined", 8);
  decode_deals_with_it = true;
  TSERR_report_error(1, "dealt with", 9);
  // Only the last two reports were made with a decode hook in place. It refused "declined", which
  // went on to the report hook, and accepted "dealt with", which did not.
  EXPECT_EQ(decode_calls, 2);
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, int32_t>>{{"reported", 7}, {"declined", 8}}));
}

TEST_F(TserrTest, SeverityTwoEndsTheRun) {
  const int32_t fatal = TSERR_SEVERITY_FATAL;
  const int32_t length = 4;
  EXPECT_EXIT(tserr_(&fatal, &length, "oops", 4), testing::ExitedWithCode(1), "");
  TSERR_register_output_methods(put_message, report, decode);
  decode_deals_with_it = true;
  // A fatal report ends the run even when the decode hook says it has dealt with it.
  EXPECT_EXIT(TSERR_report_error(fatal, "dealt with", 1), testing::ExitedWithCode(1), "");
}

TEST(Rdebug, EveryTokenIsUnknown) {
  RDEBUG_init_module();
  RDEBUG_init_debug_flags("ALL");
  EXPECT_EQ(RDEBUG_ask_flag("SM", 0), RDEBUG_UNKNOWN_TOKEN);
  RDEBUG_register_token("SM");
  RDEBUG_set_flag("SM", 1);
  EXPECT_EQ(RDEBUG_ask_flag("SM", 1), RDEBUG_UNKNOWN_TOKEN);
  EXPECT_EQ(RDEBUG_ask_hash_debug(), -7);

  // The list starts as a non-null pointer, which is never followed, so the null found below must
  // have been stored by RDEBUG_get_list.
  auto* list = reinterpret_cast<RDEBUG_token_list*>(&decode_calls);
  EXPECT_EQ(RDEBUG_get_list(&list, 1), 0);
  EXPECT_EQ(list, nullptr);
  RDEBUG_free_list(list);
}

jmp_buf internal_jump;

TEST(Rdebug, NullListIsAnInternalError) {
  ERROR__reset_module();
  ERROR_init_module_no_log_file();
  ERROR_set_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&internal_jump));
  // The module is set up without a log file, and the text of the error is looked for on standard
  // error instead.
  testing::internal::CaptureStderr();
  if (setjmp(internal_jump) == 0) {
    RDEBUG_get_list(nullptr, 0);
    ADD_FAILURE() << "the raise returned";
  }
  // Reached after the jump back from the raise. Fetching the text also ends the capture.
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ERROR_ask_failure_code(), 65);
  EXPECT_NE(logged.find("+++ Null list passed to RDEBUG module"), std::string::npos) << logged;
  ERROR__reset_module();
}

}  // namespace
