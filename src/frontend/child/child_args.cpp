#include "frontend/child/child_args.h"

#include <cstring>

#include "services/cfi/cfi.h"
#include "services/cmsg/cmsg.h"
#include "services/proc/proc.h"

namespace {

CMSG counted(const char* text) {
  CMSG result{};
  if (CMSG_convert_c_to_cmsg(text, &result) != 0) result.length = L_SPEC + 1;  // refused below
  return result;
}

}  // namespace

TOLM_argument_list::TOLM_argument_list() {
  int32_t status = 0;
  fm2310_(&status);
  keep_first_failure(status);
}

void TOLM_argument_list::add_switch(const char* key, const char* value) {
  add_switch(key, counted(value));
}

void TOLM_argument_list::add_switch(const char* key, const CMSG& value) {
  const CMSG key_text = counted(key);
  int32_t status = 0;
  fm2330_(&key_text, &value, &status);
  keep_first_failure(status);
}

void TOLM_argument_list::add_file(const CMSG& name) {
  CMSG argument = name;
  if (argument.length > 0 && argument.text[0] == '-') {
    const int32_t length = CMSG_bounded_length(name);
    if (length + 2 > L_SPEC) {
      keep_first_failure(CFI_BAD_PARAMETER);
      return;
    }
    std::memcpy(argument.text, "./", 2);
    std::memcpy(argument.text + 2, name.text, static_cast<size_t>(length));
    argument.length = length + 2;
  }
  add_word(argument);
}

void TOLM_argument_list::add_word(const char* word) { add_word(counted(word)); }

void TOLM_argument_list::add_word(const CMSG& word) {
  const int32_t ignored = 0;
  int32_t status = 0;
  fm2320_(&ignored, &word, &status);
  keep_first_failure(status);
}

void TOLM_argument_list::keep_first_failure(int32_t status) {
  if (status < 0 && status_ == 0) status_ = status;
}
