#include "frontend/child/command_words.h"

#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters a backslash keeps from their meaning inside double quotes.
bool escapable_in_double_quotes(char c) { return c != '\0' && std::strchr("\"\\$`", c) != nullptr; }

}  // namespace

bool TOLM_split_command(const std::string& setting, std::vector<std::string>* words,
                        std::string* problem) {
  words->clear();
  std::string word;
  bool in_word = false;
  for (size_t at = 0; at < setting.size(); ++at) {
    const char c = setting[at];
    if (is_blank(c)) {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\\' && at + 1 < setting.size()) {
      word += setting[++at];
    } else if (c == '\'' || c == '"') {
      size_t inside = at + 1;
      for (; inside < setting.size() && setting[inside] != c; ++inside) {
        if (c == '"' && setting[inside] == '\\' && inside + 1 < setting.size() &&
            escapable_in_double_quotes(setting[inside + 1])) {
          ++inside;
        }
        word += setting[inside];
      }
      if (inside == setting.size()) {
        *problem = std::string("the ") + (c == '\'' ? "single" : "double") + " quote is not closed";
        return false;
      }
      at = inside;
    } else {
      word += c;
    }
  }
  if (in_word) words->push_back(word);
  return true;
}
