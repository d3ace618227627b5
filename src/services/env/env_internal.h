// State and helpers shared by the environment module's files.
//
// A raise during a load leaves its routines by a long jump, so the working texts of loading
// and expansion live here, in the module, rather than in the frames that are jumped over:
// nothing is left to free and the next load starts clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/error/error.h"
#include "services/env/env.h"

// Environment files open at once: the first and 9 levels of #include.
inline constexpr int ENV__MAX_OPEN_FILES = 10;
// Substitutions of non-empty values one expansion makes before it treats every further
// reference as undefined; only a value that refers to itself needs more.
inline constexpr int ENV__MAX_SUBSTITUTIONS = 100;

// Bytes of an environment file read at a time.
inline constexpr std::size_t ENV__READ_SIZE = 4096;

// One environment file being read, through a buffer of its own (an #include leaves the
// including file's read where it was).
struct ENV__open_file {
  int descriptor = -1;
  char* buffer = nullptr;    // ENV__READ_SIZE bytes
  std::size_t buffered = 0;  // bytes in the buffer
  std::size_t taken = 0;     // of which read already
  const char* path = nullptr;
  std::string line;          // the current line, whole, with its line end
  std::string include_name;  // the name of an #include as written
  int32_t line_number = 0;
  int32_t open_ifs = 0;  // #if blocks whose condition held and are not yet closed
};

struct ENV__state {
  bool initialized = false;
  ENV_variable_node* variables = nullptr;  // the configuration variable list
  // The list built by the load that is running, and the nesting depth (0: no load).
  ENV_variable_node* load_head = nullptr;
  ENV_variable_node* load_tail = nullptr;
  int depth = 0;
  // Files of the running load must pass the ownership rule (the current directory's file).
  bool owner_check = false;
  ENV__open_file files[ENV__MAX_OPEN_FILES];
  std::string defined;      // the name a definition defines
  std::string value;        // a definition's value before expansion
  std::string expansion;    // the text ENV_expand_name is working on
  std::string name;         // the reference it is looking up
  std::string search_path;  // the path ENV_ko_init is trying
  // The files' read buffers, apart from the records so that only the buffers in use are
  // ever touched.
  char read_buffers[ENV__MAX_OPEN_FILES][ENV__READ_SIZE];
};

extern ENV__state ENV__module;

// The node of the list whose name is the first length characters of name, or null.
ENV_variable_node* ENV__find(ENV_variable_node* list, const char* name, std::size_t length);
// ENV_load_file under the ownership rule, for the file found in the current directory and
// what it includes.
int ENV__load_trusted_only(const char* path);
// Closes the file when it is open.
void ENV__close_file(ENV__open_file& file);
// Abandons a running load: closes its files, drops the list it built, depth back to 0.
void ENV__discard_load();
// Abandons a running load, then raises number with the formatted message.
[[noreturn]] void ENV__raise(const char* file, int32_t line, int32_t number, const char* format, ...)
    ERROR_PRINTF(4);
#define ENV__RAISE(number, ...) ENV__raise(__FILE__, __LINE__, number, __VA_ARGS__)

// Character classes of environment files: ASCII whatever the locale.
inline bool ENV__is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool ENV__is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool ENV__is_name_character(char c) {
  return ENV__is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}
