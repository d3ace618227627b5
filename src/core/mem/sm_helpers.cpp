// Storage manager: zeroed allocation and string helpers.
#include <algorithm>
#include <cstring>

#include "core/mem/sm_internal.h"

namespace {

// count x size in 64 bits; -1 (after reporting 902) when it exceeds a block's size range.
int32_t product_size(uint32_t count, uint32_t size) {
  const uint64_t bytes = uint64_t{count} * size;
  if (bytes > INT32_MAX) {
    SM__report(SM_BAD_SIZE, nullptr, -1);
    return -1;
  }
  return static_cast<int32_t>(bytes);
}

void* zeroed(void* (*alloc)(int32_t), uint32_t count, uint32_t size) {
  const int32_t bytes = product_size(count, size);
  if (bytes < 0) return nullptr;
  void* p = alloc(bytes);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

void* zero_grown(void* (*realloc)(void*, int32_t), void* p, uint32_t count, uint32_t size) {
  const int32_t bytes = product_size(count, size);
  if (bytes < 0) return nullptr;
  const int32_t old = SM_length(p);
  if (old < 0) return nullptr;
  auto* resized = static_cast<char*>(realloc(p, bytes));
  if (resized != nullptr && bytes > old) std::memset(resized + old, 0, static_cast<size_t>(bytes - old));
  return resized;
}

// A string length plus room as a block size; -1 after reporting 902 when it does not fit.
int32_t string_block_size(size_t length, size_t extra) {
  if (length > static_cast<size_t>(INT32_MAX) - extra) {
    SM__report(SM_BAD_SIZE, nullptr, -1);
    return -1;
  }
  return static_cast<int32_t>(length + extra);
}

// A block of size bytes holding the first length characters of s, zeros after them.
char* copy_with(void* (*alloc)(int32_t), const char* s, size_t length, size_t size) {
  const int32_t bytes = string_block_size(size, 1);
  if (bytes < 0) return nullptr;
  auto* copy = static_cast<char*>(alloc(bytes));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, s, length);
  std::memset(copy + length, 0, static_cast<size_t>(bytes) - length);
  return copy;
}

char* ncopy_with(void* (*alloc)(int32_t), const char* s, int32_t n) {
  if (n < 0) {
    SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  return copy_with(alloc, s, strnlen(s, static_cast<size_t>(n)), static_cast<size_t>(n));
}

char* copy_string(void* (*alloc)(int32_t), const char* s) {
  const size_t length = std::strlen(s);
  return copy_with(alloc, s, length, length);
}

void* alloc_persistent(int32_t n) { return SM_alloc_persistent(n); }
void* alloc_transient(int32_t n) { return SM_alloc(n); }

// Appends the first length characters of t. t may point into s itself: its
// place is taken as an offset, which survives the block being moved.
char* append(char* s, const char* t, size_t length) {
  const int32_t type = SM_ask_type(s);
  if (type == 0) return nullptr;
  if (type == SM_TYPE_PERSISTENT && SM_ask_area(s) != SM_PERSISTENT_AREA) {
    SM__report(SM_WRONG_AREA, s, SM_PERSISTENT_AREA);
    return nullptr;
  }
  const size_t old = std::strlen(s);
  const auto at = reinterpret_cast<uintptr_t>(t);
  const bool inside = at >= reinterpret_cast<uintptr_t>(s) && at <= reinterpret_cast<uintptr_t>(s + old);
  const size_t offset = inside ? static_cast<size_t>(t - s) : 0;
  const int32_t bytes = string_block_size(old + length, 1);
  if (bytes < 0) return nullptr;
  auto* grown = static_cast<char*>(type == SM_TYPE_PERSISTENT ? SM_realloc_persistent(s, bytes)
                                                              : SM_realloc(s, bytes));
  if (grown == nullptr) return nullptr;
  std::memmove(grown + old, inside ? grown + offset : t, length);
  grown[old + length] = '\0';
  return grown;
}

}  // namespace

void* SM_calloc(uint32_t count, uint32_t size) { return zeroed(alloc_transient, count, size); }

// A block from the untouched part of a zero-filled block holds zero bytes but for the
// free-list links at its start.
void* SM_calloc_persistent(uint32_t count, uint32_t size) {
  const int32_t bytes = product_size(count, size);
  if (bytes < 0) return nullptr;
  void* p = SM_alloc_persistent(bytes);
  if (p == nullptr) return nullptr;
  const int64_t dirty = SM__state.last_chunk_untouched ? std::min<int64_t>(bytes, SM_FREE_LINKS_SIZE) : bytes;
  std::memset(p, 0, static_cast<size_t>(dirty));
  return p;
}

void* SM_crealloc(void* p, uint32_t count, uint32_t size) {
  return zero_grown(SM_realloc, p, count, size);
}

void* SM_crealloc_persistent(void* p, uint32_t count, uint32_t size) {
  return zero_grown(SM_realloc_persistent, p, count, size);
}

char* SM_string_copy(const char* s) { return copy_string(alloc_transient, s); }

char* SM_string_copy_persistent(const char* s) { return copy_string(alloc_persistent, s); }

char* SM_string_copy_in_area(int32_t area, const char* s) {
  const int32_t bytes = string_block_size(std::strlen(s), 1);
  if (bytes < 0) return nullptr;
  auto* copy = static_cast<char*>(SM_alloc_in_area(area, bytes));
  if (copy != nullptr) std::memcpy(copy, s, static_cast<size_t>(bytes));
  return copy;
}

char* SM_string_ncopy(const char* s, int32_t n) { return ncopy_with(alloc_transient, s, n); }

char* SM_string_ncopy_persistent(const char* s, int32_t n) { return ncopy_with(alloc_persistent, s, n); }

char* SM_string_append(char* s, const char* t) { return append(s, t, std::strlen(t)); }

char* SM_string_nappend(char* s, const char* t, int32_t n) {
  if (n < 0) {
    SM__report(SM_BAD_SIZE, nullptr, n);
    return nullptr;
  }
  return append(s, t, strnlen(t, static_cast<size_t>(n)));
}
