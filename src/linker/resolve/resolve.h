// Resolving the calls between modules: the reference queue, the module table lookups,
// the argument checks, the forward-reference chains and the reference loop that finds
// and loads every called sub-program (in the current directory, then through the
// search list "VEI.SEA").
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "linker/loader/link_state.h"

// Statuses of link_resolve_forward_refs.
inline constexpr int32_t LINK_FORWARD_GOOD = 0;
inline constexpr int32_t LINK_FORWARD_UNDEFINED = 1;
inline constexpr int32_t LINK_FORWARD_CHAIN_BROKEN = 2;

// Appends a reference-list entry.
void LINK_append_reference(const CMSG* called, const CMSG* calling, const LINK_arguments* arguments);
// end 1 when every entry has been read, else 0 and the next entry.
void link_next_reference(CMSG* called, CMSG* calling, LINK_arguments* arguments, int32_t* end);
// Appends a module-table entry.
void LINK_append_module(const CMSG* name, const LINK_placement* placement,
                        const LINK_arguments* arguments);
// found 1 with the module's placement and arguments, 0 when it is not in the module table.
void link_find_module(const CMSG* name, LINK_placement* placement, LINK_arguments* arguments,
                      int32_t* found);
// status 0 with code block, code word, data block, data word; 1 when not in the table.
void link_module_address(const CMSG* name, int32_t address[4], int32_t* status);
void link_check_arguments(const LINK_arguments* call, const LINK_arguments* module, const CMSG* called,
                          const CMSG* calling, LINK_check_result* result);
// The check, with error 7 when an argument disagrees.
void LINK_check_call(const LINK_arguments* call, const LINK_arguments* module, const CMSG* called,
                     const CMSG* calling);

// Records a reference at image position `position` to the not yet loaded name; link
// receives the previous reference's position (left alone for the first one).
void link_add_forward_ref(const CMSG* name, int32_t* count, const int32_t* foref,
                          const FM_position* position, FM_position* link);
void link_resolve_forward_refs(const int32_t* foref, const int32_t* count, CMSG* name, int32_t* status);

// The reference loop of one link, after the main module is loaded.
void LINK_reference_loop();
// Frees the search list when it was read, so the next link reads it again, and forgets
// the names the link found nowhere.
void LINK_free_search_list();
