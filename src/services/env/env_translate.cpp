// Translation of variables (process environment first, then the configuration variable
// list), the by-reference form, setting process variables and the listings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "core/mem/sm.h"
#include "services/env/env.h"
#include "services/env/env_internal.h"

// Answers lookups from two sources: the process environment, which wins, and the configuration
// list in ENV__module. The by-reference form and the configuration listings go through
// ENV_translate_variable and so follow the same precedence, while ENV_set_variable changes the
// process environment only.
extern char** environ;

namespace {

constexpr const char* ENV__ROOT_DIR = "KORA_ROOT_DIR";

std::string ENV__name_of(const ENV_variable_node* node) {
  // strcspn stops at the first '=' or at the end, so a text without '=' counts wholly as a name.
  return std::string(node->text, std::strcspn(node->text, "="));
}

// One line per configuration variable, its name and its translation filling format.
void ENV__print_configuration(ENV_print_fn print, const char* format) {
  for (const ENV_variable_node* node = ENV__module.variables; node != nullptr; node = node->next) {
    std::string name = ENV__name_of(node);
    // Translating again, not printing the node's own text, shows the value in effect: a process
    // variable of the same name hides the listed one.
    print(format, name.c_str(), ENV_translate_variable(name.c_str()));
  }
}

}  // namespace

bool ENV__match_name(const ENV_variable_node* node, const char* name, int32_t length) {
  const char* text = node->text;
  // The name must end exactly at the first '='. For "HOME=/x", "HOM" fails because text[3] is 'E'.
  // For "A=B=C", "A=B" passes the first tests, but memchr finds the earlier '=' and rejects it.
  // The comparison must precede text[length], since a match shows the text reaches that far.
  return length >= 0 && std::strncmp(text, name, length) == 0 && text[length] == '=' &&
         std::memchr(text, '=', length) == nullptr;
}

ENV_variable_node* ENV__find(ENV_variable_node* list, const char* name, std::size_t length) {
  for (ENV_variable_node* node = list; node != nullptr; node = node->next) {
    if (ENV__match_name(node, name, static_cast<int32_t>(length))) return node;
  }
  return nullptr;
}

const char* ENV_translate_variable(const char* name) {
  if (name == nullptr) return nullptr;
  // A process variable set to an empty string still counts as found and hides the list. The result
  // points into the environment or a node, not to a copy.
  if (const char* value = std::getenv(name)) return value;
  std::size_t length = std::strlen(name);
  if (const ENV_variable_node* node = ENV__find(ENV__module.variables, name, length)) {
    // Skips the name and its '=': for "HOME=/x" the length is 4 and the value starts at offset 5.
    return node->text + length + 1;
  }
  if (std::strcmp(name, ENV__ROOT_DIR) == 0) {
    ENV__RAISE(ENV_ROOT_DIR_UNSET, "You must set the value of KORA_ROOT_DIR prior to running\n");
  }
  return nullptr;
}

void env_ftn_translate_variable_(CMSG* name, int32_t* maximum, CMSG* value, int32_t* status) {
  // The failure result is set first, so each early return leaves length 0 and ENV_NO_TRANSLATION.
  // The text itself is not cleared then.
  value->length = 0;
  *status = ENV_NO_TRANSLATION;
  if (name == nullptr) return;
  char name_text[L_SPEC + 1];
  int32_t name_length = CMSG_bounded_length(*name);
  std::memcpy(name_text, name->text, name_length);
  name_text[name_length] = '\0';
  const char* translation = ENV_translate_variable(name_text);
  if (translation == nullptr) return;
  // The value's text has room for L_SPEC characters and a terminating zero.
  int32_t room = *maximum < L_SPEC ? *maximum : L_SPEC;
  int32_t length = static_cast<int32_t>(std::strlen(translation));
  *status = 0;
  if (length > room) {
    // With room 10, a translation of 10 characters fits whole, but one of 11 is cut to 9. With no
    // room nothing is copied, yet the terminating zero is still written.
    length = room > 0 ? room - 1 : 0;
    *status = ENV_BUFFER_TOO_SMALL;
  }
  std::memcpy(value->text, translation, length);
  value->text[length] = '\0';
  value->length = length;
}

int ENV_set_variable(const char* name, const char* value) {
  if (name == nullptr) return ENV_NULL_NAME;
  if (value == nullptr) value = "";
  std::size_t name_length = std::strlen(name);
  std::size_t value_length = std::strlen(value);
  // putenv keeps the string itself, so it lives in persistent storage for good.
  auto* text =
      static_cast<char*>(SM_alloc_persistent(static_cast<int32_t>(name_length + value_length + 2)));
  if (text == nullptr) return ENV_SET_FAILED;
  std::memcpy(text, name, name_length);
  text[name_length] = '=';
  // Copies the value's terminating zero too; with the '=' it accounts for the 2 extra bytes
  // allocated.
  std::memcpy(text + name_length + 1, value, value_length + 1);
  return putenv(text) == 0 ? 0 : ENV_SET_FAILED;
}

void ENV_print_filtered(ENV_filter_fn filter, ENV_print_fn print) {
  if (print == nullptr) print = std::printf;
  print("Current environment variables\n");
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) {
      // An entry without '=' is printed whole and never reaches the filter.
      print("    %s\n", *entry);
      continue;
    }
    std::string name(*entry, equals - *entry);
    if (filter == nullptr || filter(name.c_str()) != 0) {
      print("    %-32s %s\n", name.c_str(), equals + 1);
    }
  }
  print("Current configuration variables\n");
  // The filter applies to the process variables above, not to this list.
  ENV__print_configuration(print, "    %-32s %s\n");
}

void ENV_print_all() { ENV__print_configuration(std::printf, "Value of %s \t is   %s\n"); }

char* ENV_translate_registry_variable(void*, const char*, const char*) { return nullptr; }
