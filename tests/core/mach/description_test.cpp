/*
 * Checks what the machine description reports about the running process and its host: names,
 * checking level, number formats, memory figures and the base of the stack. Expected values come
 * from the system itself where they differ between hosts, and are fixed numbers elsewhere. The
 * program name and the checking level are process-wide and outlive the test that sets them. The
 * first test therefore has to run before anything else in the process sets a program name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mach/mach.h"
#include "core/posix/posix.h"

namespace {

TEST(MachineDescription, ProgramNameIsUnknownUntilSetThenCut) {
  EXPECT_STREQ(MACH_ask_program_name(), "*** Program name not known ***");
  MACH_set_program_name("vant");
  EXPECT_STREQ(MACH_ask_program_name(), "vant");
  const std::string long_name(200, 'p');
  MACH_set_program_name(long_name.c_str());
  EXPECT_EQ(std::string(MACH_ask_program_name()), long_name.substr(0, MACH_PROGRAM_NAME_MAX));
}

TEST(MachineDescription, CheckingLevelTakesOnlyExactDigits) {
  struct Case {
    const char* value;  // null: variable unset
    int32_t level;
  };
  // A blank after the digit is accepted, so "1 " gives 1, but a blank or a zero in front is not: "
  // 1" and "01" give 2, like an empty or unset variable.
  const Case cases[] = {{"2", 2},     {" 1", 2}, {"01", 2}, {"3", 2}, {"", 2},
                        {nullptr, 2}, {"1", 1},  {"1 ", 1}, {"0", 0}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("VELT_TEST_CHECKING");
    } else {
      // The last argument makes setenv overwrite; with 0 the value of the case before would stay.
      setenv("VELT_TEST_CHECKING", c.value, 1);
    }
    MACH_set_checking_from_env("VELT_TEST_CHECKING");
    EXPECT_EQ(MACH__checking_level, c.level) << (c.value ? c.value : "(unset)");
  }
  unsetenv("VELT_TEST_CHECKING");
}

TEST(MachineDescription, DescribesThisMachine) {
  MACH_init_module();
  MACH_convert_dummy();  // a second start-up changes nothing
  // The machine number is also the index into MACH_representations, which is why the next check
  // reads entry 15.
  EXPECT_EQ(MACH_ask_local_machine(), 15);
  EXPECT_EQ(MACH_representations[15].representation,
            (MACH_representation{MACH_LITTLE_ENDIAN, MACH_FLOAT_IEEE, MACH_FLOAT_IEEE,
                                 MACH_CHARSET_ASCII}));
  EXPECT_EQ(MACH_representations[MACH_UNIVERSAL_REPRESENTATION].representation.byte_order,
            MACH_BIG_ENDIAN);
  for (const MACH_representation_entry& entry : MACH_representations)
    EXPECT_EQ(std::strlen(entry.tag), 4u);
  EXPECT_EQ(MACH_max_alignment, 8);
  EXPECT_EQ(MACH_type_information[4].alignment, 4);
  EXPECT_EQ(MACH_ask_page_size(), sysconf(_SC_PAGESIZE));
  EXPECT_EQ(MACH_ask_allocation_size(), 65536);
  EXPECT_GT(MACH_ask_physical_memory(), 0u);

  uint64_t total = 1;
  uint64_t available = 1;
  // Starts at 1 so that a call which leaves the flag untouched fails the check for 0.
  char flag = 1;
  MACH_ask_swap_details(&total, &available, &flag);
  EXPECT_LE(available, total);
  EXPECT_EQ(flag, 0);

  for (const char* c = MACH_OS; *c != '\0'; ++c)
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c)));
  EXPECT_GT(std::strlen(MACH_OS), 1u);
}

TEST(MachineDescription, StackBaseLiesAboveThisFrame) {
  MACH_init_module();
  // The stack grows downwards here, so a variable of this frame lies below the base.
  volatile char local = 0;
  EXPECT_GT(MACH__stack_base, reinterpret_cast<uintptr_t>(&local));
}

TEST(MachineDescription, UserNameIsTheLoginNameCut) {
  const std::string name = MACH_ask_username();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), static_cast<size_t>(MACH_USERNAME_MAX));
  EXPECT_EQ(name, std::string(posix::cuserid(nullptr)).substr(0, MACH_USERNAME_MAX));
  EXPECT_EQ(MACH_ask_username(), MACH_ask_username());
}

}  // namespace
