// The argument module's start-up: the process's words kept in persistent storage and
// the program name derived from word 0.

#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "services/arg/arg.h"

namespace {

const ERROR_decode_entry arg_error_texts[] = {
    {ARG_SWITCH_NOT_FOUND, "Switch not found on command line"},
    {ARG_BUFFER_TOO_SMALL, "Fortran Buffer too Small for value"},
    {ARG_ARGUMENT_NOT_FOUND, "Argument not found on command line"},
    {0, nullptr},
};

// The words as the process entry received them, until they are copied.
int recorded_count = 0;
char** recorded_words = nullptr;

bool ftn_module_started = false;
bool module_started = false;
int32_t argument_count = 0;
char** argument_vector = nullptr;
char* program_name = nullptr;  // null until start-up: "unknown"
// The vector made by ARG__wnt_get_command, which a reset gives back.
char** copied_vector = nullptr;

char* copy_to_persistent(const char* text, size_t length) {
  char* copy = static_cast<char*>(SM_alloc_persistent(static_cast<int32_t>(length + 1)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The text after the last "/" or "\" of the word, or the whole word.
const char* name_after_last_separator(const char* word) {
  const char* name = word;
  for (const char* p = word; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

}  // namespace

void ARG_set_command_line(int argc, char** argv) {
  recorded_count = argv == nullptr || argc < 0 ? 0 : argc;
  recorded_words = argv;
}

void arg_ftn_init_module_() {
  if (ftn_module_started) return;
  ftn_module_started = true;
  ARG__wnt_get_command();
}

void ARG__wnt_get_command() {
  // Once the module holds its words a copy would only be thrown away.
  if (argument_count != 0 || module_started) return;
  // Words are taken whole and never re-split: the process entry already did that.
  const int64_t slots = static_cast<int64_t>(recorded_count) + 1;
  char** vector = nullptr;
  if (recorded_count > 0 && slots * static_cast<int64_t>(sizeof(char*)) <= INT32_MAX) {
    vector = static_cast<char**>(
        SM_alloc_persistent(static_cast<int32_t>(slots * static_cast<int64_t>(sizeof(char*)))));
  }
  int32_t count = 0;
  if (vector != nullptr) {
    for (; count < recorded_count; ++count) {
      const char* word = recorded_words[count] == nullptr ? "" : recorded_words[count];
      const size_t length = std::strlen(word);
      if (length >= INT32_MAX) break;
      vector[count] = copy_to_persistent(word, length);
      if (vector[count] == nullptr) break;
    }
    vector[count] = nullptr;
  }
  copied_vector = vector;
  ARG_init_module(count, vector);
}

void ARG_init_module(int32_t count, char** vector) {
  if (module_started) return;
  module_started = true;
  ERROR_register_decoder_fn(ARG_ERROR_BASE, ARG_ERROR_COUNT, ERROR_decode_in_table, arg_error_texts);
  argument_count = vector == nullptr || count < 0 ? 0 : count;
  argument_vector = vector;
  if (argument_count > 0 && vector[0] != nullptr) {
    const char* name = name_after_last_separator(vector[0]);
    program_name = copy_to_persistent(name, std::strlen(name));
  }
}

void ARG_get_argv(int32_t* count, char*** vector) {
  *count = argument_count;
  *vector = argument_vector;
}

const char* ARG_get_program_name() { return program_name == nullptr ? "unknown" : program_name; }

void getarg_(const int32_t*, char*, int32_t) {
  ERROR_internal(__FILE__, __LINE__, "FTN(getarg)() should never be referenced in WNT");
}

void ARG__reset_module() {
  if (copied_vector != nullptr) {
    for (char** word = copied_vector; *word != nullptr; ++word) SM_free(*word);
    SM_free(copied_vector);
    copied_vector = nullptr;
  }
  SM_free(program_name);
  recorded_count = 0;
  recorded_words = nullptr;
  ftn_module_started = false;
  module_started = false;
  argument_count = 0;
  argument_vector = nullptr;
  program_name = nullptr;
}
