// Environment module: settings translated from the process environment and from the
// environment file kora_env.dat (NAME=value lines, quoting, $NAME and ${NAME} references,
// #include nesting and #if machine blocks).
#pragma once

#include <cstdint>

struct CMSG;

// Error numbers of the module (block base 1035000).
inline constexpr int32_t ENV_ERROR_BASE = 1035000;
inline constexpr int32_t ENV_NO_TRANSLATION = 1035000;
inline constexpr int32_t ENV_BUFFER_TOO_SMALL = 1035001;
inline constexpr int32_t ENV_IF_WITHOUT_ENDIF = 1035002;
inline constexpr int32_t ENV_EXTRA_ENDIF = 1035003;
inline constexpr int32_t ENV_RECURSIVE_INCLUDE = 1035004;
inline constexpr int32_t ENV_MISSING_INCLUDE = 1035005;
inline constexpr int32_t ENV_NOT_INITIALIZED = 1035006;
inline constexpr int32_t ENV_SET_FAILED = 1035007;
inline constexpr int32_t ENV_FILE_MISSING = 1035008;
inline constexpr int32_t ENV_NULL_NAME = 1035009;
inline constexpr int32_t ENV_ROOT_DIR_UNSET = 1035010;
inline constexpr int32_t ENV_NO_CLOSE_BRACE = 1035011;
inline constexpr int32_t ENV_NO_CLOSE_QUOTE = 1035012;
inline constexpr int32_t ENV_LINE_TOO_LONG = 1035013;
inline constexpr int32_t ENV_VALUE_TOO_LONG = 1035014;
// The longest line of an environment file and the longest value an expansion makes.
inline constexpr int32_t ENV_LINE_MAXIMUM = 64 * 1024;
inline constexpr int32_t ENV_VALUE_MAXIMUM = 64 * 1024;

// One configuration variable: text is "NAME=value".
struct ENV_variable_node {
  ENV_variable_node *next;
  char *text;
};

// Registers the error numbers on the first call; later calls do nothing.
void ENV_init_module();
// Searches for the environment file (KORA_ENV_FILE, ./kora_env.dat, $HOME/kora_env.dat,
// $KORA_ROOT_DIR/kora_env.dat) and loads the first that can be read.
int ENV_ko_init();
// 0 when the file was read, ENV_FILE_MISSING when it cannot be opened (or is skipped as
// unsafe); syntax errors are raised.
int ENV_load_file(const char *path);
// The value, or null when the name is defined nowhere. Owned by the module or the process
// environment: never free or change it. Raises ENV_ROOT_DIR_UNSET for an undefined KORA_ROOT_DIR.
const char *ENV_translate_variable(const char *name);
// By-reference translation into a counted string with maximum + 1 bytes of text room.
void env_ftn_translate_variable_(CMSG *name, int32_t *maximum, CMSG *value, int32_t *status);
// putenv of NAME=value; the configuration variable list is not changed.
int ENV_set_variable(const char *name, const char *value);
// A new transient string (the caller frees it with SM_free) with every reference replaced;
// null when a ${ has no closing }, or (status ENV_VALUE_TOO_LONG) when the expanded text
// would pass ENV_VALUE_MAXIMUM characters. Otherwise status is 0, or ENV_NO_TRANSLATION
// when a reference had no value.
char *ENV_expand_name(const char *text, int32_t *status);
// True when the node's text is name followed by "=" at position length.
bool ENV__match_name(const ENV_variable_node *node, const char *name, int32_t length);

using ENV_filter_fn = int (*)(const char *name);
using ENV_print_fn = int (*)(const char *format, ...);
void ENV_print_filtered(ENV_filter_fn filter, ENV_print_fn print);
void ENV_print_all();
// There is no registry on this platform: always null ("not found").
char *ENV_translate_registry_variable(void *key, const char *subkey, const char *value_name);

// Forgets every configuration variable and load state and clears the once-flag, so a test
// can load environment files afresh. Storage of earlier translations is not reclaimed.
void ENV__reset_module();
