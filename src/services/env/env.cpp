// Placeholder definitions; the module is being filled in.
#include "services/env/env.h"

// These functions ignore their inputs and keep no state: lookups find nothing, loading reports
// ENV_FILE_MISSING and setting a variable reports ENV_SET_FAILED.
void ENV_init_module() {}
int ENV_ko_init() { return 0; }
int ENV_load_file(const char *) { return ENV_FILE_MISSING; }
const char *ENV_translate_variable(const char *) { return nullptr; }
void env_ftn_translate_variable_(CMSG *, int32_t *, CMSG *, int32_t *status) { *status = ENV_NO_TRANSLATION; }
int ENV_set_variable(const char *, const char *) { return ENV_SET_FAILED; }
// Null comes with status 0 here, so a caller must test the pointer, not the status alone.
char *ENV_expand_name(const char *, int32_t *status) { *status = 0; return nullptr; }
bool ENV__match_name(const ENV_variable_node *, const char *, int32_t) { return false; }
void ENV_print_filtered(ENV_filter_fn, ENV_print_fn) {}
void ENV_print_all() {}
char *ENV_translate_registry_variable(void *, const char *, const char *) { return nullptr; }
void ENV__reset_module() {}
