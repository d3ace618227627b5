// Running the programs of the build: where they are, and the null-terminated word lists
// that execve takes.
#pragma once

#include <string>
#include <vector>

// A file of the build tree (VELT_TEST_BIN_DIR, else the current directory).
std::string built_file(const std::string& relative);

// Pointers to the words' characters, then a null pointer; valid while words is.
std::vector<char*> pointers_to(std::vector<std::string>& words);
