// The program path of a spawn mode: the name in a directory named by a variable, the
// name as given, or the user's editor.
#include <csetjmp>
#include <cstring>

#include "core/error/error.h"
#include "services/cfi/cfi.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/proc/proc_internal.h"

namespace {

constexpr int32_t WHERE_ROOT_DIRECTORY = 1;
constexpr int32_t WHERE_USER_DIRECTORY = 2;
constexpr int32_t WHERE_AS_GIVEN = 3;
constexpr int32_t WHERE_AS_GIVEN_TOO = 4;
constexpr int32_t WHERE_EDITOR = 5;

constexpr const char* editor_variables[] = {"KORA_EDITOR", "VISUAL", "EDITOR"};
constexpr const char* DEFAULT_EDITOR = "vi";

// The translation of a variable, or null when it is undefined. The environment module
// raises for an undefined KORA_ROOT_DIR; here that is an answer, not a failure.
const char* translate_quietly(const char* name) {
  jmp_buf jump;
  const int32_t handle = ERROR_set_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&jump));
  const char* volatile value = nullptr;
  if (setjmp(jump) == 0) {
    value = ENV_translate_variable(name);
  } else {
    ERROR_acknowledge_handled();
  }
  ERROR_cancel_handler(handle);
  return value;
}

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

// Copies text into path; -121 when it does not fit a specification.
int32_t set_path(CMSG* path, const char* text, size_t length) {
  if (length > static_cast<size_t>(L_SPEC)) return CFI_BAD_PARAMETER;
  std::memcpy(path->text, text, length);
  path->length = static_cast<int32_t>(length);
  return 0;
}

// The program name placed in the directory named by the variable; an undefined or
// empty variable is a bad parameter, never a directory of its own name.
int32_t in_directory(const char* variable, const CMSG* program, CMSG* path) {
  const char* directory = translate_quietly(variable);
  if (!is_set(directory)) return CFI_BAD_PARAMETER;
  CMSG dir;
  if (CMSG_convert_c_to_cmsg(directory, &dir) != 0) return CFI_FILESPEC_TOO_LONG;
  static constexpr int32_t no_extension = 0;
  int32_t status = 0;
  fm1860_(&dir, &no_extension, program, path, &status);
  return status;
}

const char* editor() {
  for (const char* variable : editor_variables) {
    const char* value = translate_quietly(variable);
    if (is_set(value)) return value;
  }
  return DEFAULT_EDITOR;
}

}  // namespace

void fmSpawnCommand(const int32_t* mode, const CMSG* program, const CMSG* /*batch_text*/, CMSG* path,
                    int32_t* status) {
  path->length = 0;
  const auto given = static_cast<size_t>(program->length < 0 ? 0 : program->length);
  switch (*mode % 100) {
    case WHERE_ROOT_DIRECTORY: *status = in_directory("KORA_ROOT_DIR", program, path); break;
    case WHERE_USER_DIRECTORY: *status = in_directory("KORA_USERFCN", program, path); break;
    case WHERE_AS_GIVEN:
    case WHERE_AS_GIVEN_TOO: *status = set_path(path, program->text, given); break;
    case WHERE_EDITOR:
      if (given > 0) {
        *status = set_path(path, program->text, given);
      } else {
        const char* name = editor();
        *status = set_path(path, name, std::strlen(name));
      }
      break;
    default: *status = CFI_BAD_PARAMETER;
  }
}
