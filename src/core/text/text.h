// Text module: zero-terminated strings in persistent storage (making, copying,
// appending, cutting, searching, converting to numbers, ASCII checks), and the code
// sets: the session's code set from the user's locale and the 8-bit conversions
// between a file's code set and the session's.
//
// A null string argument is accepted by every routine. Every string a routine
// returns is a new persistent block that the caller frees with TEXT_free.
#pragma once

#include <cstdint>

// ---- Error numbers (block 1510000, 5000 numbers) --------------------------
inline constexpr int32_t TEXT_ERROR_BASE = 1510000;
inline constexpr int32_t TEXT_ERROR_COUNT = 5000;
inline constexpr int32_t TEXT_NO_TRANSLATION = 1510000;
inline constexpr int32_t TEXT_INVALID_LEAD_BYTE = 1510001;
inline constexpr int32_t TEXT_LEAD_BYTE_TOO_LONG = 1510002;
inline constexpr int32_t TEXT_NOT_ASCII = 1510003;
inline constexpr int32_t TEXT_LOCALE_UNSUPPORTED = 1510004;
inline constexpr int32_t TEXT_BUFFER_OVERWRITTEN = 1510005;
inline constexpr int32_t TEXT_NULL_POINTER = 1510006;
inline constexpr int32_t TEXT_EXTRACT_PAST_END = 1510007;

// ---- Module ------------------------------------------------------------------
// Registers the error numbers on the first call; later calls do nothing.
void TEXT_init_module();
// Sets whether the routines raise their errors (off at start, when they fail
// quietly); returns the previous setting.
bool TEXT_error_raise_error(bool raise);

// ---- Making and freeing ------------------------------------------------------
// A copy without the bytes of 128 and above (each raises TEXT_INVALID_LEAD_BYTE
// when raising is on); null gives a new empty string.
char* TEXT_init_string(const char* string);
// A copy; null gives a new empty string.
char* TEXT_copy(const char* string);
void TEXT_free(char* string);

// ---- Lengths and pieces ------------------------------------------------------
int32_t TEXT_strlen(const char* string);
int32_t TEXT_count_characters(const char* string);
// A new string a followed by b; a is freed.
char* TEXT_append(char* a, const char* b);
// *out = a new string of the first n bytes (n > 0); result its length. Otherwise
// *out = a new empty string and result 0 (an internal error for n < 1 when raising).
int32_t TEXT_truncate(char** out, const char* string, int32_t n);
// *out = a new string of the n bytes from position start (from 0) when the string
// has them, result true; otherwise *out = null and false (also for negative values).
bool TEXT_extract_characters(char** out, const char* string, int32_t start, int32_t n);
// Pointer n bytes into the string, no further than its terminating zero and never
// before its start; null gives null.
const char* TEXT_skip_characters(const char* string, int32_t n);
// Writes a zero at buffer[max(n, 0)] and gives max(n, 0); a null buffer gives n.
int32_t TEXT_null_terminate(int32_t n, char* buffer);

// ---- Searching and comparing -------------------------------------------------
int32_t TEXT_strspn(const char* string, const char* set);
int32_t TEXT_strcspn(const char* string, const char* set);
// *position = the first occurrence of pattern, result true; not found: *position
// = null, false; a null string or pattern: *position = string, false.
bool TEXT_find_string(const char** position, const char* string, const char* pattern);
// -1, 0 or 1 by unsigned byte comparison; null sorts before any string.
int TEXT_strcmp(const char* a, const char* b);

// ---- Conversions -------------------------------------------------------------
// *out = a new copy (empty for null); result 1.
int32_t TEXT_to_locale(char** out, const char* string);
// Decimal integer as strtol reads it, held to the int32 range; null gives 0.
int32_t TEXT_atoi(const char* string);
// Real as strtod reads it; null gives 0.0.
double TEXT_ator(const char* string);
// The first byte (0 to 255) with *n = 1; null gives 0 with *n = 0.
int32_t TEXT_to_rune(const char* string, int32_t* n);
// *value = the byte when below 128 (result 1); otherwise *value = 0, result 0.
int TEXT_is_ascii(const unsigned char* byte, int32_t* value);
// Replaces an ASCII byte by an ASCII character (true); refuses anything else
// (false, TEXT_NOT_ASCII when raising). A null byte pointer gives true.
bool TEXT_replace_ascii(unsigned char* byte, int32_t character);
// printf-style formatting into a new string of exactly the needed size; null
// when the format cannot be applied or no storage is left.
char* TEXT_format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Code sets ---------------------------------------------------------------
inline constexpr int32_t OM_CODESET_UNDETERMINED = -2;
inline constexpr int32_t OM_CODESET_UNSUPPORTED = -1;
inline constexpr int32_t OM_CODESET_CP437 = 0;
inline constexpr int32_t OM_CODESET_WESTERN = 1;  // code pages 850 and 1252
inline constexpr int32_t OM_CODESET_CP932 = 3;
inline constexpr int32_t OM_CODESET_ISO8859_5 = 5;
inline constexpr int32_t OM_CODESET_CP866 = 8;
inline constexpr int32_t OM_CODESET_CP852 = 10;
inline constexpr int32_t OM_CODESET_CP862 = 11;

// Sets the process's character classes from the user's locale, hands out the code page
// as decimal text (empty when the locale's character set has no code page) and returns
// its code-set number.
int32_t TEXT_cs_get_codeset(char** code_page_text);
// Sets the whole process locale from the user's settings, numbers kept in the "C"
// form; only the first call does anything. The character classes are set at start-up
// (TEXT_cs_get_codeset); the rest (message texts, date and time names) is read only
// by what uses it, which calls this first: loading every part of a locale costs a
// run that needs none of them more than the rest of its start.
void TEXT_use_user_locale();
// The code-page text of a character-set name as nl_langinfo(CODESET) reports it.
const char* TEXT_cs__code_page_of_charset(const char* charset_name);
// The code-set number of a code-page text (OM_CODESET_UNSUPPORTED when unknown).
int32_t TEXT_cs__codeset_of_code_page(const char* code_page_text);

// Session code set (initially OM_CODESET_UNDETERMINED) and file code set
// (initially OM_CODESET_CP437); the setters return the value set.
int32_t OM_set_session_codeset(int32_t codeset);
int32_t OM_ask_session_codeset();
int32_t OM_set_file_codeset(int32_t codeset);

// With file code set ISO 8859-5 and session code set 866: converts the string in
// place for reading. Otherwise does nothing.
void OM_convert_8bit_string_read(unsigned char* string);
// With file code set ISO 8859-5 and session code set 866: a new transient string
// converted for writing. Otherwise the argument itself; the caller frees the
// result only when it differs from the argument.
unsigned char* OM_convert_8bit_string_write(unsigned char* string);
