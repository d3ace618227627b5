// Files that come with the programs, for the settings a user has not set: the language
// definitions file (file number 8, else named by KORA_08_FILE) and the vant program that
// tolma starts (else found through KORA_BASE_DIR). A set variable always wins; these are
// only its value when unset.
//
// An installed program finds them from its own location through the install layout fixed
// when the build was configured (bin/vant beside bin/tolma, share/velt/08.kof), so a tree
// installed under any prefix works; a program run from the build tree finds the build
// tree's own files (unless the build was configured without VELT_BUILD_TREE_FILES, as a
// package build is).
#pragma once

#include <cstdint>
#include <string>

// The operating-system file that a numbered file stands for when its variable is unset,
// or null when there is none.
const char* INSTALL_ask_numbered_file(int32_t file_number);
// The vant program beside this one, or null when this program's location is unknown.
const char* INSTALL_ask_vant_program();

// The files of a program at program_path (an absolute path with no symbolic links); an
// empty path gives empty names.
struct INSTALL_files {
  std::string definitions_file;
  std::string vant_program;
};
INSTALL_files INSTALL__files_of(const std::string& program_path);
