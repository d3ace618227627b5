// The environment module's state, start-up, error numbers and reset.
#include <unistd.h>

#include <cstdarg>

#include "services/env/env.h"
#include "services/env/env_internal.h"

// Holds the one state object the ENV code shares: the variable list, the load in progress and the
// initialized flag. Start-up registers the error texts once, a raised error first abandons the
// load in progress, and a reset also forgets the variables, so that start-up can run again.
ENV__state ENV__module;

namespace {

// Registered without a length, so the {0, nullptr} entry marks the end and must stay last.
constexpr ERROR_decode_entry ENV__error_texts[] = {
    {ENV_NO_TRANSLATION, "No Translation exists for environment variable"},
    {ENV_BUFFER_TOO_SMALL, "Fortran Buffer to Small for Translation"},
    {ENV_IF_WITHOUT_ENDIF, "A #if in the environment file has no #endif"},
    {ENV_EXTRA_ENDIF, "An extra #endif was found in the environment file"},
    {ENV_RECURSIVE_INCLUDE, "A recursive #include loop was found in the environment file"},
    {ENV_MISSING_INCLUDE, "A #include specified a non-existent file"},
    {ENV_NOT_INITIALIZED, "The ENV module has not been initialized"},
    {ENV_SET_FAILED, "Unable to set variable due to system error"},
    {ENV_FILE_MISSING, "Environment file does not exist"},
    {ENV_NULL_NAME, "Null pointer passed to ENV_set_variable"},
    {ENV_ROOT_DIR_UNSET, "KORA_ROOT_DIR variable must be set"},
    {ENV_NO_CLOSE_BRACE, "No matching close brace found in environment file"},
    {ENV_NO_CLOSE_QUOTE, "No matching close quote found in environment file"},
    {ENV_LINE_TOO_LONG, "A line of the environment file is too long"},
    {ENV_VALUE_TOO_LONG, "An environment value is too long"},
    {0, nullptr},
};

}  // namespace

void ENV_init_module() {
  if (ENV__module.initialized) return;
  ENV__module.initialized = true;
  ERROR_register_decoder_fn(ENV_ERROR_BASE, ERROR_DECODER_BLOCK_SIZE, ERROR_decode_in_table,
                            ENV__error_texts);
}

void ENV__close_file(ENV__open_file& file) {
  // 0 is a valid descriptor, so only negative values mean closed. Storing -1 afterwards makes a
  // second call harmless.
  if (file.descriptor >= 0) close(file.descriptor);
  file.descriptor = -1;
}

void ENV__discard_load() {
  for (ENV__open_file& file : ENV__module.files) ENV__close_file(file);
  // The nodes are unlinked, not released, and the finished list in variables is left as it was.
  ENV__module.load_head = nullptr;
  ENV__module.load_tail = nullptr;
  ENV__module.depth = 0;
  ENV__module.owner_check = false;
}

void ENV__raise(const char* file, int32_t line, int32_t number, const char* format, ...) {
  // Done before the raise, so no file stays open and no partial list remains if ERROR_vraise does
  // not come back.
  ENV__discard_load();
  va_list args;
  va_start(args, format);
  ERROR_vraise(file, line, number, format, args);
}

void ENV__reset_module() {
  ENV__discard_load();
  ENV__module.variables = nullptr;
  // Clearing the flag lets the next ENV_init_module register the decoder again.
  ENV__module.initialized = false;
}
