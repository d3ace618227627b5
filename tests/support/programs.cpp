/*
 * Builds paths under the test binary directory, and argument arrays whose pointers lead into the
 * caller's own strings, copying no characters.
 */
#include "support/programs.h"

#include <cstdlib>

std::string built_file(const std::string& relative) {
  const char* root = std::getenv("VELT_TEST_BIN_DIR");
  return std::string(root != nullptr ? root : ".") + "/" + relative;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}
