// Shared by the conversion tests: saves and restores the current conversion
// and records the notes raised while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error/error.h"
#include "core/mach/mach.h"

// The conversion is state shared by the whole process, so each test gets it back as it was found.
// Tests may set any pair without disturbing those that follow.
class ConversionTest : public ::testing::Test {
 protected:
  static constexpr MACH_representation LOCAL = MACH_representations[MACH__local_machine].representation;
  static constexpr MACH_representation IEEE_BIG{MACH_BIG_ENDIAN, MACH_FLOAT_IEEE, MACH_FLOAT_IEEE,
                                                MACH_CHARSET_ASCII};
  static constexpr MACH_representation VAX = MACH_representations[2].representation;
  static constexpr MACH_representation IBM = MACH_representations[10].representation;

  void SetUp() override {
    MACH_init_module();
    MACH_get_conversion(&saved_source_, &saved_target_);
    // The list outlives a single test, so notes from an earlier one are dropped before recording
    // begins.
    notes().clear();
    ERROR_set_note_handler(record_note);
  }
  void TearDown() override {
    ERROR_cancel_note_handler();
    MACH_set_conversion(saved_source_, saved_target_);
  }

  // Static because the note handler is a plain function with no object to write to.
  static std::vector<std::string>& notes() {
    static std::vector<std::string> recorded;
    return recorded;
  }

 private:
  static void record_note(const char*, int32_t, const char* format, va_list args) {
    // Longer notes are cut to 255 characters and a terminator.
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    notes().emplace_back(text);
  }

  MACH_representation saved_source_{};
  MACH_representation saved_target_{};
};
