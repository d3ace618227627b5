// The linker's numbered messages: each is written to the listing and either counted or
// made fatal (the error count becomes -1). A negative number is a file-layer status:
// "Error linking module %c - %c" with the status's text, fatal.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/cmsg/cmsg_record.h"

inline constexpr int32_t LINK_ERROR_OLD_REVISION = 1;
inline constexpr int32_t LINK_ERROR_BAD_FILE = 2;
inline constexpr int32_t LINK_ERROR_TOO_MANY_EXTERNALS = 3;
inline constexpr int32_t LINK_ERROR_NOT_MAIN = 4;
inline constexpr int32_t LINK_ERROR_NOT_SUB = 5;
inline constexpr int32_t LINK_ERROR_UNDEFINED = 6;
inline constexpr int32_t LINK_ERROR_ARGUMENTS = 7;
inline constexpr int32_t LINK_ERROR_NO_SEARCH_WORK_FILE = 10;
inline constexpr int32_t LINK_ERROR_CHAINING = 11;
inline constexpr int32_t LINK_ERROR_TOO_MANY_LABELS = 12;
inline constexpr int32_t LINK_ERROR_RELOCATION_FLAG = 13;
inline constexpr int32_t LINK_ERROR_ADDRESS = 14;
inline constexpr int32_t LINK_ERROR_NO_MAIN = 15;
inline constexpr int32_t LINK_ERROR_MAIN_NOT_VEI = 16;

// values: for 7 the argument-check result (LINK_check_result); for 14 the current code
// position and the module's data address (4 words); otherwise unused (may be null).
void link_error(const CMSG* name1, const CMSG* name2, const int32_t* number, const int32_t* values);
// The lines that refuse a link because the program named failed to compile in this run
// (its module, if any, is an old one).
void LINK_list_failed_compile(std::string_view name);
// link_error with a number given by value.
void LINK_report(const CMSG* name1, const CMSG* name2, int32_t number, const int32_t* values = nullptr);
