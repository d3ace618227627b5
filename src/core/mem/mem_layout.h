// Layout of the storage manager's blocks for 64-bit addresses, in one place.
//
// A chunk whose user address is P:
//   P - 4          size word (int32): -n while in use, the payload size while free
//   P ...          payload; a free chunk keeps its list links {next, previous} at P
//   P + c - 8      trailer (int32): the area tag while in use, a copy of the size
//                  word while free
// In the transient area the two pointers just before the trailer of a chunk in use
// link it to the next newer and the next older transient block.
//
// Each operating-system block B holds the start sentinel at B, chunks back to back
// from B + 4 (first user address B + 8) and the end sentinel after the last trailer.
// The trailer of one chunk and the size word of the next share one 8-byte word,
// which AddressSanitizer builds keep poisoned; the storage manager reaches these
// words only through the accessors below.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define SM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SM_ASAN 1
#endif
#endif

#ifdef SM_ASAN
#include <sanitizer/asan_interface.h>
#define SM_NO_ASAN __attribute__((no_sanitize_address))
#else
#define SM_NO_ASAN
#endif

// Chunk sizes are multiples of the granule; every user address is one.
inline constexpr int64_t SM_GRANULE = 8;
// The size word and the trailer.
inline constexpr int64_t SM_TAG_OVERHEAD = 8;
// The two free-list links that a free chunk keeps in its payload.
inline constexpr int64_t SM_FREE_LINKS_SIZE = 2 * sizeof(void*);
inline constexpr int64_t SM_MIN_PAYLOAD = SM_FREE_LINKS_SIZE;
inline constexpr int64_t SM_MIN_CHUNK = SM_MIN_PAYLOAD + SM_TAG_OVERHEAD;
// From an operating-system block's start to its first user address.
inline constexpr int64_t SM_BLOCK_LEAD_IN = 8;
// Start sentinel, lead-in and end sentinel together: a block of S bytes holds
// one free chunk of payload ((S - SM_BLOCK_OVERHEAD) / 8) x 8.
inline constexpr int64_t SM_BLOCK_OVERHEAD = 16;
// The transient chain links (newer, older) of a transient block.
inline constexpr int64_t SM_TRANSIENT_LINKS_SIZE = 2 * sizeof(void*);

// Free lists: list k (1 to 32) holds free chunks of payload exactly 8k bytes,
// list 33 the larger ones; list 0 and the lists below the minimum payload stay empty.
inline constexpr int32_t SM_N_FREE_LISTS = 34;
inline constexpr int32_t SM_LARGE_LIST = 33;
inline constexpr int64_t SM_LARGEST_SMALL_PAYLOAD = 8 * (SM_LARGE_LIST - 1);
// How many chunks of the large list are searched for an exact fit.
inline constexpr int32_t SM_EXACT_FIT_SEARCH = 25;

// The largest operating-system block the storage manager asks for: the payload of
// a free chunk must fit its int32 size word.
inline constexpr int64_t SM_MAX_BLOCK_SIZE = 0x7FF00000;

inline constexpr int32_t SM_SENTINEL = -234567;
inline constexpr int32_t SM_AREA_TAG_BASE = -345678;
inline constexpr int32_t SM_area_tag(int32_t area) { return SM_AREA_TAG_BASE - area; }

// Chunk size of a request of n > 0 bytes: n rounded up to the granule plus the
// tags, at least the minimum chunk.
inline constexpr int64_t SM_chunk_size(int64_t n) {
  const int64_t c = ((n + SM_GRANULE - 1) & ~(SM_GRANULE - 1)) + SM_TAG_OVERHEAD;
  return c < SM_MIN_CHUNK ? SM_MIN_CHUNK : c;
}

// ---- Accessors of the tag words and links ---------------------------------
// Tag words are 4-byte aligned and links 8-byte aligned inside the blocks.
typedef int32_t SM__word_alias __attribute__((may_alias));
typedef void* SM__pointer_alias __attribute__((may_alias));

SM_NO_ASAN inline int32_t SM__get_word(const void* at) { return *static_cast<const SM__word_alias*>(at); }
SM_NO_ASAN inline void SM__set_word(void* at, int32_t value) {
  *static_cast<SM__word_alias*>(at) = value;
}
SM_NO_ASAN inline void* SM__get_pointer(const void* at) {
  return *static_cast<SM__pointer_alias const*>(at);
}
SM_NO_ASAN inline void SM__set_pointer(void* at, void* value) {
  *static_cast<SM__pointer_alias*>(at) = value;
}

inline char* SM__bytes(const void* p) { return static_cast<char*>(const_cast<void*>(p)); }
inline int32_t SM__size_word(const void* p) { return SM__get_word(SM__bytes(p) - 4); }
inline void SM__set_size_word(void* p, int32_t value) { SM__set_word(SM__bytes(p) - 4, value); }

// ---- Poisoning (AddressSanitizer builds only) -----------------------------
inline void SM__poison(const void* at, int64_t size) {
#ifdef SM_ASAN
  if (size > 0) ASAN_POISON_MEMORY_REGION(at, static_cast<size_t>(size));
#else
  (void)at;
  (void)size;
#endif
}
inline void SM__unpoison(const void* at, int64_t size) {
#ifdef SM_ASAN
  if (size > 0) ASAN_UNPOISON_MEMORY_REGION(at, static_cast<size_t>(size));
#else
  (void)at;
  (void)size;
#endif
}
