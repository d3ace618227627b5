#pragma once
// Registry of named debug tokens. Inert in this system: no token is ever registered
// and every query answers that the token is unknown.

#include <cstdint>

// A list of tokens; never built here, so always null.
struct RDEBUG_token_list;

// The answer of RDEBUG_ask_flag for a token that is not registered.
inline constexpr int32_t RDEBUG_UNKNOWN_TOKEN = 2;

void RDEBUG_init_module();
void RDEBUG_init_debug_flags(const char* text);
void RDEBUG_register_token(const char* token);
void RDEBUG_set_flag(const char* token, int32_t value);
int32_t RDEBUG_ask_flag(const char* token, int32_t quiet);
// Stores the empty list (null) and returns its number of tokens, 0; a null list
// address raises an internal error.
int32_t RDEBUG_get_list(RDEBUG_token_list** list, int32_t value);
void RDEBUG_free_list(RDEBUG_token_list* list);
int32_t RDEBUG_ask_hash_debug();
