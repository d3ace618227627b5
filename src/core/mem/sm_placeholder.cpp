// Placeholder definitions until the storage managers are filled in.
#include <cstdlib>
#include <cstring>

#include "core/mem/sm.h"

// Serves the storage manager's interface from the C heap, with bodies that do nothing or return
// zero, false or null for the rest. Blocks come from malloc, calloc, realloc and strdup and go
// back through free, so persistent, transient and area blocks are interchangeable here. Nothing is
// recorded about a block, its area or a mark. Several of these functions are also defined in
// sm_init.cpp and the report sources, so one program can link only one set of definitions.
void SM_init_module() {  }
// The handler is dropped, so no fault is ever passed to it.
bool SM_init(SM_error_handler_fn) { return false; }
SM_error_handler_fn SM_change_error_handler(SM_error_handler_fn) { return {}; }
void SM__raise_error(int32_t, const void*, int32_t) {  }
// The test on n comes before the conversion to malloc's unsigned size, where a negative n would
// turn into a huge request. Zero gives null.
void* SM_alloc_persistent(int32_t n) { return n > 0 ? std::malloc(n) : nullptr; }
void* SM_alloc_in_area(int32_t, int32_t n) { return n > 0 ? std::malloc(n) : nullptr; }
void* SM_memalign(int32_t, int32_t, int32_t) { return {}; }
void* SM_alloc(int32_t n) { return n > 0 ? std::malloc(n) : nullptr; }
// Takes any block handed out by the functions here, and null, which free ignores.
void SM_free(void* p) { std::free(p); }
void SM_free_in_area(int32_t, void* p) { std::free(p); }
// A null p makes this a plain allocation. When realloc cannot find the room it returns null and p
// stays valid.
void* SM_realloc_persistent(void* p, int32_t n) { return std::realloc(p, n); }
void* SM_realloc_in_area(int32_t, void*, int32_t) { return {}; }
void* SM_realloc(void* p, int32_t n) { return std::realloc(p, n); }
int32_t SM_create_area(const char*, int32_t) { return {}; }
void SM_free_area(int32_t) {  }
void SM_free_all_in_area(int32_t) {  }
void SM_enable_general_free(int32_t, bool) {  }
const char* SM_ask_area_name(int32_t) { return {}; }
int32_t SM_ask_bsm_pool(int32_t) { return {}; }
int32_t SM_next_area(int32_t) { return {}; }
SM_area* SM__ask_area_internal_data(int32_t, int32_t*, SM__free_link**, int32_t*) { return {}; }
void SM_set_option(int32_t, bool) {  }
bool SM_ask_option(int32_t) { return false; }
bool SM_ask_check_on_free() { return false; }
void SM_set_check_on_free() {  }
int32_t SM_set_mark() { return {}; }
void SM_free_to_mark(int32_t) {  }
void SM_free_all_transient() {  }
void SM_attach_to_same_mark(void*, void*) {  }
void SM_attach_to_mark(void*, int32_t) {  }
void SM_attach_to_previous_mark(void*, int32_t) {  }
int32_t SM_validate(const void*) { return {}; }
int32_t SM_validate_all() { return {}; }
int32_t SM_length(const void*) { return {}; }
int32_t SM_ask_type(const void*) { return {}; }
int32_t SM_ask_area(const void*) { return {}; }
bool SM_is_transient(const void*) { return false; }
// Leaves the record as the caller set it up. SM_print_terse_statistics passes a zeroed one and so
// prints zeros.
void SM_ask_statistics(SM_statistics*) {  }
void SM_ask_area_statistics(int32_t, SM_statistics*) {  }
void SM_ask_current_usage(int32_t, const int32_t*, int32_t*, int32_t*, int32_t, int32_t) {  }
void SM_ask_area_current_usage(int32_t, int32_t, const int32_t*, int32_t*, int32_t*, int32_t) {  }
void SM_ask_top_allocators(int32_t, void**, int32_t*, int32_t*, int32_t) {  }
void SM_ask_top_allocators_in_area(int32_t, void**, int32_t*, int32_t*, int32_t) {  }
void SM_ask_top_size_allocators(int32_t, int32_t, void**, int32_t*, int32_t*) {  }
void SM_zero_allocators() {  }
void SM_reset_allocator() {  }
void* SM_calloc(uint32_t c, uint32_t s) { return std::calloc(c, s); }
void* SM_calloc_persistent(uint32_t c, uint32_t s) { return std::calloc(c, s); }
void* SM_crealloc(void*, uint32_t, uint32_t) { return {}; }
void* SM_crealloc_persistent(void*, uint32_t, uint32_t) { return {}; }
// strdup takes its storage from malloc, so the copy is released with SM_free.
char* SM_string_copy(const char* s) { return strdup(s); }
char* SM_string_copy_persistent(const char* s) { return strdup(s); }
char* SM_string_copy_in_area(int32_t, const char*) { return {}; }
char* SM_string_ncopy(const char*, int32_t) { return {}; }
char* SM_string_ncopy_persistent(const char*, int32_t) { return {}; }
char* SM_string_append(char*, const char*) { return {}; }
char* SM_string_nappend(char*, const char*, int32_t) { return {}; }
int32_t SM__check_block(const void*, int32_t) { return {}; }
// False tells the caller that there is nothing to walk.
bool SM__init_walk(SM__block_walker*, int32_t, int32_t, int32_t) { return false; }
void* SM__next_block(SM__block_walker*) { return {}; }
void SM_custom_print_statistics(FILE*, SM_print_fn) {  }
void SM__reset_module() {  }
