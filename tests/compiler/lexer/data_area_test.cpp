// The data-area allocator.
#include "compiler/lexer/data_area.h"

#include "compiler/fixture/compiler_fixture.h"

namespace {

using DataAreaTest = CompilerTest;

TEST_F(DataAreaTest, SizesOfWordsDoublesAndCharacters) {
  struct Case {
    int32_t characters, words, doubles, grows;
  };
  // Characters are rounded up to words of four, and a double takes two words: 5 characters and 2
  // words need 2 + 2 = 4, while 3 doubles need 6.
  const Case cases[] = {{0, 2, 0, 2}, {0, 0, 3, 6}, {1, 2, 0, 3},
                        {4, 2, 0, 3}, {5, 2, 0, 4}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    // With 10 words already in use, the request for nothing is accepted, since the resulting size
    // is still positive.
    compiler_state.data_size = 10;
    int32_t address = -1;
    data_alloc(c.characters, c.words, c.doubles, &address);
    EXPECT_EQ(address, 10);
    EXPECT_EQ(compiler_state.data_size, 10 + c.grows)
        << c.characters << " " << c.words << " " << c.doubles;
  }
  EXPECT_EQ(compiler_state.error_count, 0);
}

TEST_F(DataAreaTest, ANonPositiveOrOverflowingSizeIsError101) {
  int32_t address = 0;
  data_alloc(0, 0, 0, &address);  // still 0 words from address 0
  EXPECT_EQ(compiler_state.error_count, 1);
  // A double needs two words, which would pass the largest 32-bit integer by one. The sum must be
  // recognised as too large and not wrap to a negative size.
  compiler_state.data_size = INT32_MAX - 1;
  data_alloc(0, 0, 1, &address);
  EXPECT_EQ(compiler_state.error_count, 2);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(lines().back(), "Error no. 101 in line no. 0: Data area overflow.");
}

}  // namespace
