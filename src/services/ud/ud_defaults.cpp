// Default directories (current, two library directories, utility directory, printer),
// the name-prefix characters, and small helpers on specification records.
#include <unistd.h>

#include <cstring>

#include "core/mem/sm.h"
#include "services/env/env.h"
#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

constexpr int32_t DEFAULT_COUNT = 5;
CMSG default_dirs[DEFAULT_COUNT];

bool is_settable(int32_t n) { return n >= UD_DEF_CURRENT && n <= UD_DEF_LIBRARY2; }

// A library directory from the environment, else a copy of the current directory.
void set_library(int32_t n, const char* variable) {
  const char* value = ENV_translate_variable(variable);
  CMSG spec;
  if (value == nullptr) {
    default_dirs[n - 1] = default_dirs[UD_DEF_CURRENT - 1];
  } else if (UD__set_text(&spec, value)) {
    udSetDef(n, &spec);
  }
}

// A value taken as it stands; a missing or overlong value gives the fallback.
void set_verbatim(int32_t n, const char* variable, const char* fallback) {
  const char* value = ENV_translate_variable(variable);
  if (value == nullptr || !UD__set_text(&default_dirs[n - 1], value)) {
    UD__set_text(&default_dirs[n - 1], fallback);
  }
}

}  // namespace

int32_t UD__trimmed_length(const CMSG* spec) {
  int32_t n = CMSG_bounded_length(*spec);
  while (n > 0 && spec->text[n - 1] == ' ') --n;
  return n;
}

bool UD__set_text(CMSG* spec, const char* text) {
  const size_t n = std::strlen(text);
  if (n > static_cast<size_t>(L_SPEC)) return false;
  std::memcpy(spec->text, text, n + 1);
  spec->length = static_cast<int32_t>(n);
  return true;
}

void* UD__alloc(int32_t bytes) { return SM_alloc_persistent(bytes); }

void UD__free(void* block) { SM_free(block); }

const CMSG* UD__default(int32_t n) {
  return (n >= 1 && n <= DEFAULT_COUNT) ? &default_dirs[n - 1] : nullptr;
}

int32_t udInit() {
  udLogname.length = 0;
  for (CMSG& dir : default_dirs) dir.length = 0;
  UD__free_channel_slots();

  CMSG spec;
  const char* cwd = ENV_translate_variable("cwd");
  if (cwd != nullptr) {
    if (UD__set_text(&spec, cwd)) udSetDef(UD_DEF_CURRENT, &spec);
  } else {
    if (getcwd(spec.text, sizeof spec.text) == nullptr) return udSysErr(-1);
    spec.length = static_cast<int32_t>(std::strlen(spec.text));
    if (udSetDef(UD_DEF_CURRENT, &spec) < 0) return CFI_CANNOT_SET_CWD;
  }
  set_library(UD_DEF_LIBRARY1, "KORA_LIB1");
  set_library(UD_DEF_LIBRARY2, "KORA_LIB2");
  set_verbatim(UD_DEF_UTILITY, "KORA_UTIL", UD_UTILITY_DEFAULT);
  set_verbatim(UD_DEF_PRINTER, "KORA_PRINTER", "");
  return 0;
}

int32_t udSetDef(int32_t n, const CMSG* spec) {
  if (!is_settable(n)) return CFI_BAD_PARAMETER;
  // A default directory names a directory that exists on a case-sensitive file system:
  // the case options must not fold it, or -UPPER would make the working directory
  // unreachable and stop the file layer from starting.
  CMSG dir;
  const int32_t status =
      udSetSpec(spec, 0, UD_OP_ABSOLUTE | UD_OP_EMPTY_OK | UD_OP_TERMINATE | UD_OP_NO_FOLD, &dir,
                nullptr);
  if (status < 0) return status;
  if (n == UD_DEF_CURRENT) {
    if (UD__retry([&] { return chdir(dir.text); }) != 0) return udSysErr(-1);
  } else if (UD__retry([&] { return access(dir.text, F_OK); }) != 0) {
    return udSysErr(-1);
  }
  default_dirs[n - 1] = dir;
  return 0;
}

int32_t udGetDef(int32_t n, CMSG* out) {
  if (!is_settable(n)) return CFI_BAD_PARAMETER;
  return udCpySpc(out, &default_dirs[n - 1]);
}

void udSetPrefix(char ch, int32_t slot) {
  const unsigned char c = static_cast<unsigned char>(ch);
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  const bool digit = c >= '0' && c <= '9';
  if (slot < 0 || slot >= CFI_PREFIX_COUNT) return;
  if (c < 33 || c > 126 || letter || digit || c == '/') return;
  CFI__set_prefix(slot, ch);
}

int32_t udCpySpc(CMSG* out, const CMSG* in) {
  const int32_t n = CMSG_bounded_length(*in);
  std::memmove(out->text, in->text, static_cast<size_t>(n));
  out->length = n;
  return 0;
}
