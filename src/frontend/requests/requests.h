// Compile and link requests of tolma: the program name asked for, a wildcard name
// turned into a temporary list file of matching sources or modules, an existing
// listing file settled, and vant run with the command line built from the request.
// Also the directory listing that the main and batch menus share.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "frontend/session/session.h"

// Operations of a request.
inline constexpr int32_t TOLM_COMPILE = 1;
inline constexpr int32_t TOLM_LINK = 2;

// Output devices of the main menu (index of the output selection).
inline constexpr int32_t TOLM_DEVICE_CRT = 0;
inline constexpr int32_t TOLM_DEVICE_LP = 1;
inline constexpr int32_t TOLM_DEVICE_FILE = 2;
inline constexpr int32_t TOLM_DEVICE_NULL = 3;

// The name a menu shows for a device: "LP", the output file, "NULL", or for the
// console the console's name.
const char* TOLM_device_name(int32_t device, const TOLM_text& output_file, const char* console_name);

// Modes of tolm_get_list.
inline constexpr int32_t TOLM_LIST_SOURCES = 1;
inline constexpr int32_t TOLM_LIST_MODULES = 2;
inline constexpr int32_t TOLM_LIST_SCREEN = 3;

// The list answer is a 3-character field, "NO " or "YES": while it begins with "Y" the
// file argument is a list file. A wildcard request sets it for its own command line
// and back to "NO " afterwards.
inline constexpr int32_t TOLM_LIST_ANSWER_LENGTH = 3;

// Asks for the program (while the prompt flag is set), then runs vant on it, waiting.
void tolm_comp_link(const int32_t* operation, TOLM_text* file, const TOLM_text* directory,
                    const int32_t* device, const TOLM_text* output_file, const int32_t* errors_only,
                    char* list_answer);
// Modes 1 and 2: a new list file in the current directory with the names matching the
// pattern that end in ".ves"/".VES" or ".vei"/".VEI", its name in list_file. Mode 3:
// the matching names on the screen with their count. Result 0, or the failure's status
// (the list file is then gone).
int32_t tolm_get_list(const int32_t* mode, const TOLM_text* pattern, TOLM_text* list_file);
// The vant image: KORA_BASE_DIR followed by "/koopen/vant"; when KORA_BASE_DIR is unset,
// the vant that came with this program. Status 0 when it exists, 1 when it does not, else
// a file-layer status.
void velt_ftn_find_vant_image_(CMSG* path, int32_t* status);
