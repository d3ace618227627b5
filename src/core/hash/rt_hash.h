// Run-time hash tables: tables keyed by strings, integers, pointers, tags or 3-D
// points, kept in a storage-manager area of their own.
#pragma once

#include <cstdint>

// ---- Error numbers (block 1470000, 5000 numbers) --------------------------
inline constexpr int32_t RT_HASH_ERROR_BASE = 1470000;
inline constexpr int32_t RT_HASH_ERROR_COUNT = 5000;
inline constexpr int32_t RT_HASH_CANNOT_CREATE = 1470001;
inline constexpr int32_t RT_HASH_CANNOT_DELETE = 1470002;
inline constexpr int32_t RT_HASH_EXISTING_KEY = 1470003;
inline constexpr int32_t RT_HASH_MISSING_KEY = 1470004;
inline constexpr int32_t RT_HASH_CORRUPT_TABLE = 1470005;
inline constexpr int32_t RT_HASH_VALID_TABLE = 1470006;
inline constexpr int32_t RT_HASH_KEY_TOO_LONG = 1470007;
inline constexpr int32_t RT_HASH_NO_COMPARATOR = 1470008;
inline constexpr int32_t RT_HASH_NOT_INITIALIZED = 1470009;
inline constexpr int32_t RT_HASH_NOT_3DVEC = 1470010;

// Name and chunk size of the storage-manager area that holds every table.
inline constexpr const char* RT_HASH_AREA_NAME = "RT_HASH_AREA";
inline constexpr int32_t RT_HASH_AREA_CHUNK_SIZE = 1024;

// Once per run: creates the area and registers the error texts.
void RT_HASH_init_module();
// The area's id; -1 before start-up.
int32_t RT_HASH__ask_area();
