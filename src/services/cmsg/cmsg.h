#pragma once
// Counted strings: the module's start-up and the converters between a CMSG and
// zero-terminated strings, blank-padded character fields and plain byte arrays.

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

// Error numbers of the module (block 1135000, 5000 numbers). They are returned as
// statuses by the converters for zero-terminated strings; nothing raises them.
inline constexpr int32_t CMSG_ERROR_BASE = 1135000;
inline constexpr int32_t CMSG_ERROR_COUNT = 5000;
inline constexpr int32_t CMSG_SOURCE_NULL = 1135000;
inline constexpr int32_t CMSG_DESTINATION_NULL = 1135001;
inline constexpr int32_t CMSG_INPUT_TOO_LONG = 1135002;
inline constexpr int32_t CMSG_SOURCE_CORRUPT = 1135003;

// Start-up: registers the decoder of the module's error numbers on the first call.
void CMSG_init_module();
void CMSG__register_decoder();
// Lets tests start the module afresh.
void CMSG__reset_module();

// Zero-terminated strings. Result 0 on success, else one of the numbers above; on
// failure the destination is left as it was.
// Copies the characters and the terminating zero (up to 133 bytes of text).
int32_t CMSG_convert_c_to_cmsg(const char* source, CMSG* destination);
// Writes length characters and a zero byte: the destination needs length + 1 bytes.
int32_t CMSG_convert_cmsg_to_c(const CMSG* source, char* destination);

// By-reference converters. Field lengths are the trailing by-value arguments.
// Blank-padded field to counted string: blanks the first *maximum text bytes, then
// takes min(field length, *maximum) bytes less trailing blanks (only 0x20 trims).
void cmsg_ftn_convert_char_to_cmsg_(const char* field, const int32_t* maximum, CMSG* destination,
                                    int32_t field_length);
// Counted string to field: the whole field blank, then min(field length, length)
// characters at its start.
void cmsg_ftn_convert_cmsg_to_char_(const CMSG* source, char* field, int32_t field_length);
// Writes exactly *count bytes: the field's bytes, then zero bytes beyond its length.
void xlcs_(const char* field, const int32_t* count, void* bytes, int32_t field_length);
// Fills *count bytes with blanks, then copies min(*count, field length) field bytes.
void cmsg_ftn_convert_char_to_int_(const int32_t* count, const char* field, void* bytes,
                                   int32_t field_length);
