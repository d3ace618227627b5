// Placeholder definitions until the storage managers are filled in.
#include <cstdlib>
#include <cstring>

#include "core/mem/bsm.h"

// Each function returns at once with the zero value of its result type: null for pointers, 0 for
// integers, false for bool. None reads its arguments or touches shared state, so the calls may
// come in any order. Status and other output parameters are not written, so a caller sees there
// whatever it stored before the call.
void* BSM__virtual_alloc(uint32_t, int32_t*) { return {}; }
int32_t BSM__virtual_free(void*, uint32_t) { return {}; }
void* BSM_os_alloc(uint32_t, int32_t*) { return {}; }
int32_t BSM_os_free(void*, uint32_t) { return {}; }
void BSM_init_module() {  }
int32_t BSM_exit_module() { return {}; }
void* BSM_alloc(uint32_t, int32_t*) { return {}; }
// On null, grow_area returns before it formats a block, so the granted size is never used;
// SM__alloc_chunk then finds no fit and reports 903.
void* BSM_alloc_block(uint32_t, uint32_t*, int32_t*) { return {}; }
void* BSM_pool_alloc(int32_t, uint32_t, int32_t*) { return {}; }
void* BSM_pool_alloc_block(int32_t, uint32_t, uint32_t*, int32_t*) { return {}; }
void* BSM__pool_alloc_block_core(int32_t, uint32_t, int32_t*) { return {}; }
int32_t BSM_free(void*) { return {}; }
int32_t BSM__free_block(int32_t) { return {}; }
int32_t BSM_free_pool(int32_t, bool) { return {}; }
int32_t BSM_create_pool(const char*) { return {}; }
const char* BSM_ask_pool_name(int32_t) { return {}; }
int32_t BSM_next_pool(int32_t) { return {}; }
// The record keeps the caller's contents; grow_area passes a zero-initialised one and so reads
// n_bytes as 0.
int32_t BSM_ask_pool_statistics(int32_t, BSM_pool_statistics*) { return {}; }
void BSM_ask_statistics(BSM_statistics*) {  }
uint32_t BSM_reset_watermark() { return {}; }
int32_t BSM_pool_locate(const void*, int32_t*) { return {}; }
BSM_block* BSM__pool_locate_block_p(const void*) { return {}; }
bool BSM_valid_address(const void*) { return false; }
void BSM_pool_init_iterator(int32_t, BSM_pool_iterator*) {  }
bool BSM_pool_next_iterator(BSM_pool_iterator*) { return false; }
int32_t BSM__for_all_blocks(BSM_block_fn, void*) { return {}; }
void* BSM_ask_block_user_ptr(const void*, int32_t) { return {}; }
void BSM_set_block_user_ptr(const void*, int32_t, void*) {  }
void BSM__register_undo_functions(BSM_backup_fn, BSM_release_fn) {  }
int32_t BSM__backup_block(int32_t, int32_t) { return {}; }
int32_t BSM_set_pool_backable(int32_t) { return {}; }
bool BSM_is_pool_backable(int32_t) { return false; }
BSM_monitor_fn BSM_register_monitor(BSM_monitor_fn) { return {}; }
void BSM_custom_print_statistics(FILE*, BSM_print_fn) {  }
void BSM_print_statistics() {  }
// The empty braces value-initialise the returned record, so its map and unmap pointers are null.
BSM_os_layer BSM__set_os_layer(const BSM_os_layer*) { return {}; }
void BSM__reset_module() {  }
