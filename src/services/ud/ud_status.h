// Status codes of the file layer, shared by the OS layer and the numbered file routines
// above it: 0 or more is success, a negative value is one of the file layer's statuses
// (status s is error number 1020000 - s).
#pragma once

#include <cstdint>

inline constexpr int32_t CFI_ERROR_BASE = 1020000;
inline constexpr int32_t CFI_FILE_NOT_FOUND = -1;
inline constexpr int32_t CFI_FILE_EXISTS = -4;
inline constexpr int32_t CFI_INVALID_NAME = -5;
inline constexpr int32_t CFI_CANNOT_SET_CWD = -7;
inline constexpr int32_t CFI_NO_READ_ACCESS = -9;
inline constexpr int32_t CFI_NO_WRITE_ACCESS = -10;
inline constexpr int32_t CFI_NOT_OPEN = -14;
inline constexpr int32_t CFI_NOT_A_DIRECTORY = -21;
inline constexpr int32_t CFI_TOO_MANY_FILES = -22;
inline constexpr int32_t CFI_END_OF_FILE = -23;
inline constexpr int32_t CFI_BAD_FORMAT = -38;
inline constexpr int32_t CFI_DIRECTORY_NOT_FOUND = -42;
inline constexpr int32_t CFI_LEVEL_TOO_DEEP = -44;
inline constexpr int32_t CFI_SYSTEM_ERROR = -59;
inline constexpr int32_t CFI_DISK_FULL = -120;
inline constexpr int32_t CFI_BAD_PARAMETER = -121;
inline constexpr int32_t CFI_OUT_OF_MEMORY = -122;
inline constexpr int32_t CFI_INVALID_REQUEST = -123;
inline constexpr int32_t CFI_PARAMETER_TOO_BIG = -143;
inline constexpr int32_t CFI_NOT_TEXT = -149;
inline constexpr int32_t CFI_UNEXPECTED_END = -157;
inline constexpr int32_t CFI_FILESPEC_TOO_LONG = -172;
inline constexpr int32_t CFI_INVALID_OPEN_MODE = -174;
inline constexpr int32_t CFI_OPERATION_FAILED = -181;
