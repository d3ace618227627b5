// Catching the error module's raises in tests, instead of ending the process.
//
//   RaiseCatcher catcher;   // fresh error module, log kept in memory
//   RaiseCatcher::Raise r = catcher.run([&] { SM_free(bad_pointer); });
//   EXPECT_TRUE(r.raised);
//   EXPECT_EQ(r.failure_code, 923);            // absolute value of the number
//   EXPECT_EQ(r.message, "...");
// or in one assertion:
//   EXPECT_TRUE(catcher.raises([&] { ... }, 923, "expected message"));
//   EXPECT_TRUE(catcher.raises([&] { ... }, 923));   // any message
//
// notes() gives the formatted text of every note written since the catcher
// was made, and log() everything written to the system log (raise lines,
// notes, lprintf reports).
//
// The constructor resets the error module (ERROR__reset_module), starts its
// first level (which installs its signal handlers), switches trace-backs off
// and sends the system log to a memory stream; the destructor resets the
// module again, so each test starts from "not started". The decoder registry
// is left alone. One catcher at a time.
//
// A raise leaves body() by a long jump: destructors of objects inside body()
// (and in the code it called) do not run, so keep such objects outside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class RaiseCatcher {
 public:
  struct Raise {
    bool raised = false;
    int32_t failure_code = 0;  // absolute value of the raised number
    int32_t type = 0;          // 1 escape, 2 error
    std::string message;
    std::string file;
    int32_t line = -1;
  };

  RaiseCatcher();
  ~RaiseCatcher();
  RaiseCatcher(const RaiseCatcher&) = delete;
  RaiseCatcher& operator=(const RaiseCatcher&) = delete;

  // Runs body with a handler that catches escapes and errors.
  Raise run(const std::function<void()>& body);

  ::testing::AssertionResult raises(const std::function<void()>& body, int32_t number);
  ::testing::AssertionResult raises(const std::function<void()>& body, int32_t number,
                                    const std::string& message);

  const std::vector<std::string>& notes() const { return notes_; }
  std::string log() const;

 private:
  static void record_note(const char* file, int32_t line, const char* format, va_list args);

  std::vector<std::string> notes_;
  char* log_buffer_ = nullptr;
  std::size_t log_size_ = 0;
  FILE* log_stream_ = nullptr;
};
