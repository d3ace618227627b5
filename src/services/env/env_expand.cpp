// Expansion of $NAME and ${NAME} references.
#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "services/env/env.h"
#include "services/env/env_internal.h"

namespace {

// The value of a reference: a translation, else a definition of the load that is running.
const char* ENV__reference_value(const char* name) {
  if (const char* value = ENV_translate_variable(name)) return value;
  const ENV_variable_node* node = ENV__find(ENV__module.load_head, name, std::strlen(name));
  return node != nullptr ? node->text + std::strlen(name) + 1 : nullptr;
}

}  // namespace

char* ENV_expand_name(const char* text, int32_t* status) {
  *status = 0;
  std::string& work = ENV__module.expansion;
  work.assign(text != nullptr ? text : "");
  int substitutions = 0;
  bool capped = false;
  // Values are expanded in turn: the search starts again from the beginning each time.
  for (std::size_t dollar = work.find('$'); dollar != std::string::npos; dollar = work.find('$')) {
    std::size_t name_start = dollar + 1;
    std::size_t name_end;
    std::size_t reference_end;
    if (work[name_start] == '{') {
      ++name_start;
      name_end = work.find('}', name_start);
      if (name_end == std::string::npos) return nullptr;
      reference_end = name_end + 1;
    } else {
      name_end = name_start;
      while (name_end < work.size() && ENV__is_name_character(work[name_end])) ++name_end;
      reference_end = name_end;
    }
    const char* value = nullptr;
    if (!capped) {
      ENV__module.name.assign(work, name_start, name_end - name_start);
      value = ENV__reference_value(ENV__module.name.c_str());
      if (value != nullptr && *value != '\0' && ++substitutions > ENV__MAX_SUBSTITUTIONS) {
        capped = true;
        value = nullptr;
        ERROR_note(__FILE__, __LINE__,
                   "Expanding \"%.200s\" stopped after %d substitutions: a variable refers to "
                   "itself; its further references expand to nothing\n",
                   text, ENV__MAX_SUBSTITUTIONS);
      }
    }
    if (value == nullptr) *status = ENV_NO_TRANSLATION;
    if (value == nullptr) value = "";
    // The length is checked before the text grows, so a value doubling at each
    // definition costs no more than the bound.
    if (work.size() - (reference_end - dollar) + std::strlen(value) > ENV_VALUE_MAXIMUM) {
      *status = ENV_VALUE_TOO_LONG;
      return nullptr;
    }
    work.replace(dollar, reference_end - dollar, value);
  }
  auto* result = static_cast<char*>(SM_alloc(static_cast<int32_t>(work.size() + 1)));
  if (result != nullptr) std::memcpy(result, work.c_str(), work.size() + 1);
  return result;
}
