// The words of a program setting, read as a shell reads a simple command.
#include "frontend/child/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Blanks and tabs separate words, quoted pieces that touch join into one, and an empty pair of
// quotes still yields a word. Within double quotes a backslash before a quote or another backslash
// is dropped, but one before n stays.
TEST(CommandWords, SplitAsAShellWould) {
  const struct {
    std::string setting;
    Words words;
  } cases[] = {
      {"nano -w", {"nano", "-w"}},
      {"  code\t--wait  ", {"code", "--wait"}},
      {"'/opt/my editor/ed' -x", {"/opt/my editor/ed", "-x"}},
      {"ed \"a b\" c\\ d", {"ed", "a b", "c d"}},
      {"ed 'it''s' x\"y\"z", {"ed", "its", "xyz"}},
      {"ed \"q\\\"uote\\\\ \\n\" 'back\\slash'", {"ed", "q\"uote\\ \\n", "back\\slash"}},
      {"ed '' \"\"", {"ed", "", ""}},
      {"ed $HOME *", {"ed", "$HOME", "*"}},  // nothing is expanded
      {"ed trailing\\", {"ed", "trailing\\"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // The leftover word shows that the call replaces the contents instead of appending; an empty
    // setting succeeds with no words.
    Words words = {"left over"};
    std::string problem;
    EXPECT_TRUE(TOLM_split_command(c.setting, &words, &problem)) << c.setting;
    EXPECT_EQ(words, c.words) << c.setting;
  }
}

// Refusal means false plus a problem text naming the kind of quote. An escaped double quote does
// not close the string.
TEST(CommandWords, AnOpenQuoteIsRefused) {
  const struct {
    std::string setting;
    std::string problem;
  } cases[] = {
      {"ed 'open", "the single quote is not closed"},
      {"ed \"open", "the double quote is not closed"},
      {"ed \"escaped at the end\\\"", "the double quote is not closed"},
  };
  for (const auto& c : cases) {
    Words words;
    std::string problem;
    EXPECT_FALSE(TOLM_split_command(c.setting, &words, &problem)) << c.setting;
    EXPECT_EQ(problem, c.problem) << c.setting;
  }
}

}  // namespace
