// The buffered byte stream of a binary channel: reads, writes, seeks and flushes
// through one buffer of whole 512-byte blocks. Whole blocks of a request move directly
// between the caller's memory and the file when the buffer has nothing in the way.
//
// On every failure the buffer keeps describing file bytes truly (possibly dirty), so
// that the flush of a keeping close never writes bytes the file did not hold.
#include <algorithm>
#include <cstring>

#include "services/cfi/cfi_channel.h"

namespace {

int32_t round_down(int64_t offset) { return static_cast<int32_t>(offset - offset % CFI_BLOCK_SIZE); }

bool is_even(const void* address) { return (reinterpret_cast<uintptr_t>(address) & 1) == 0; }

int32_t valid_bytes(const fmFcb* block) {
  return static_cast<int32_t>(block->data_end - block->buffer_start);
}

int32_t offset_in_buffer(const fmFcb* block) {
  return static_cast<int32_t>(block->current - block->buffer_start);
}

bool buffer_empty(const fmFcb* block) {
  return block->current == block->data_end && block->data_end == block->buffer_start;
}

// The buffer holds nothing and starts at offset.
void empty_at(fmFcb* block, int32_t offset) {
  block->buffer_offset = offset;
  block->current = block->data_end = block->buffer_start;
}

// Reads exactly count bytes at offset; a file that ends sooner is an unexpected end.
int32_t fill(fmFcb* block, int32_t offset, int32_t count, char* destination) {
  const int32_t got = fmBlkRead(block, offset, count, destination);
  if (got < 0 && got != CFI_END_OF_FILE) return got;
  if (got == count) return 0;
  block->sticky_status = CFI_UNEXPECTED_END;
  return CFI_UNEXPECTED_END;
}

// Loads the buffer with the file's bytes from the block that holds the position.
int32_t load(fmFcb* block) {
  const int32_t start = round_down(block->position);
  const int32_t bytes = std::min(block->buffer_size, block->size - start);
  empty_at(block, block->position);
  if (bytes > 0) {
    const int32_t status = fill(block, start, bytes, block->buffer_start);
    if (status < 0) return status;
  }
  block->buffer_offset = start;
  block->current = block->buffer_start + (block->position - start);
  block->data_end = block->buffer_start + bytes;
  return 0;
}

// The target block lies `gap` bytes (less than one buffer) before the buffer: the
// contents move up and only the missing blocks are read.
int32_t shift_down(fmFcb* block, int32_t start, int32_t gap) {
  char* buffer = block->buffer_start;
  int32_t kept = valid_bytes(block);
  if (kept + gap > block->buffer_size) {
    const int32_t dropped = kept + gap - block->buffer_size;
    kept -= dropped;
    if (block->flags & CFI_FCB_DIRTY) {
      const int32_t status = fmBlkWrite(block, block->buffer_offset + kept, dropped, buffer + kept);
      if (status < 0) return status;
    }
    block->data_end = buffer + kept;
  }
  std::memmove(buffer + gap, buffer, static_cast<size_t>(kept));
  const int32_t status = fill(block, start, gap, buffer);
  if (status < 0) {
    std::memmove(buffer, buffer + gap, static_cast<size_t>(kept));
    block->current = buffer;
    return status;
  }
  block->buffer_offset = start;
  block->current = buffer + (block->position - start);
  block->data_end = buffer + kept + gap;
  return 0;
}

// A full buffer goes to the file; then the part of the buffer that the rest of the
// request (`remaining` bytes) will not wholly cover is read from the file, when the
// file goes on there.
int32_t flush_full(fmFcb* block, int32_t remaining) {
  const bool keep_last = (block->flags & CFI_FCB_KEEP_LAST_BLOCK) != 0;
  if (keep_last) block->data_end -= CFI_BLOCK_SIZE;
  const int32_t status = fmFlush(block);
  if (status < 0) {
    if (keep_last) block->data_end += CFI_BLOCK_SIZE;
    return status;
  }
  if (keep_last) {
    char* buffer = block->buffer_start;
    std::memmove(buffer, block->data_end, CFI_BLOCK_SIZE);
    block->flags |= CFI_FCB_DIRTY;
    block->current = block->data_end = buffer + CFI_BLOCK_SIZE;
    block->buffer_offset = block->position - CFI_BLOCK_SIZE;
  } else {
    empty_at(block, block->position);
  }
  if (block->position >= block->size) return 0;
  const int32_t room = block->buffer_size - static_cast<int32_t>(block->current - block->buffer_start);
  const int32_t existing = std::min(room, block->size - block->position);
  const int32_t covered = round_down(remaining);
  if (covered >= existing) return 0;
  const int32_t read_status =
      fill(block, block->position + covered, existing - covered, block->current + covered);
  if (read_status < 0) return read_status;
  block->data_end = block->current + existing;
  return 0;
}

void advance(fmFcb* block, int32_t bytes) {
  block->current += bytes;
  block->position += bytes;
}

}  // namespace

int32_t fmFlush(fmFcb* block) {
  if (!(block->flags & CFI_FCB_DIRTY)) return 0;
  block->flags &= ~CFI_FCB_DIRTY;
  const int32_t valid = valid_bytes(block);
  const int32_t padded =
      std::min(block->buffer_size, (valid + CFI_BLOCK_SIZE - 1) / CFI_BLOCK_SIZE * CFI_BLOCK_SIZE);
  // The padding stays in memory: only the valid bytes are written.
  std::memset(block->data_end, 0, static_cast<size_t>(padded - valid));
  return fmBlkWrite(block, block->buffer_offset, valid, block->buffer_start);
}

int32_t fmRead(int32_t channel, int32_t count, void* destination) {
  fmFcb* block = CFI__binary_block(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  if (block->sticky_status < 0) return block->sticky_status;
  if (static_cast<int64_t>(block->position) + count > block->size) {
    block->sticky_status = CFI_END_OF_FILE;
    return CFI_END_OF_FILE;
  }
  char* out = static_cast<char*>(destination);
  int32_t remaining = count;
  while (remaining > 0) {
    if (block->current < block->data_end) {
      const int32_t n = std::min(remaining, static_cast<int32_t>(block->data_end - block->current));
      std::memcpy(out, block->current, static_cast<size_t>(n));
      advance(block, n);
      out += n;
      remaining -= n;
      continue;
    }
    int32_t status = fmFlush(block);
    if (status < 0) return status;
    if (remaining >= CFI_BLOCK_SIZE && is_even(out)) {
      const int32_t direct = round_down(remaining);
      status = fill(block, block->position, direct, out);
      if (status < 0) return status;
      block->position += direct;
      empty_at(block, block->position);
      out += direct;
      remaining -= direct;
    } else {
      status = load(block);
      if (status < 0) return status;
    }
  }
  return 0;
}

int32_t fmWrite(int32_t channel, int32_t count, const void* source) {
  fmFcb* block = CFI__binary_block(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  if (block->sticky_status < 0) return block->sticky_status;
  if (static_cast<int64_t>(block->position) + count > INT32_MAX) return CFI_PARAMETER_TOO_BIG;
  const char* in = static_cast<const char*>(source);
  int32_t remaining = count;
  while (remaining > 0) {
    if (remaining >= CFI_BLOCK_SIZE && is_even(in) && buffer_empty(block)) {
      const int32_t direct = round_down(remaining);
      const int32_t status = fmBlkWrite(block, block->position, direct, in);
      if (status < 0) return status;
      block->position += direct;
      empty_at(block, block->position);
      in += direct;
      remaining -= direct;
      continue;
    }
    const int32_t n = std::min(remaining, static_cast<int32_t>(block->limit - block->current));
    std::memcpy(block->current, in, static_cast<size_t>(n));
    block->flags |= CFI_FCB_DIRTY;
    advance(block, n);
    in += n;
    remaining -= n;
    if (block->data_end < block->current) block->data_end = block->current;
    if (block->current == block->limit) {
      const int32_t status = flush_full(block, remaining);
      if (status < 0) return status;
    }
  }
  if (block->position > block->size) block->size = block->position;
  return 0;
}

int32_t fmSeek(fmFcb* block, int64_t target) {
  if (block->buffer_start == nullptr) return CFI_NOT_OPEN;
  if (block->sticky_status == CFI_END_OF_FILE) block->sticky_status = 0;
  if (block->sticky_status < 0) return block->sticky_status;
  if (target < 0 || target > block->size) {
    block->sticky_status = CFI_UNEXPECTED_END;
    return CFI_UNEXPECTED_END;
  }
  const auto t = static_cast<int32_t>(target);
  block->position = t;
  const int64_t buffer_end = static_cast<int64_t>(block->buffer_offset) + valid_bytes(block);
  if ((block->buffer_offset <= t && t < buffer_end) || (t == block->size && t == buffer_end)) {
    block->current = block->buffer_start + (t - block->buffer_offset);
    return 0;
  }
  const int32_t start = round_down(t);
  const int64_t gap = static_cast<int64_t>(block->buffer_offset) - start;
  if (gap > 0 && gap < block->buffer_size) {
    const int32_t status = shift_down(block, start, static_cast<int32_t>(gap));
    // A failed shift leaves the buffer where it was, and the position stays with it, so
    // that a channel whose failure is cleared goes on at the bytes it reports.
    if (status < 0) block->position = block->buffer_offset + offset_in_buffer(block);
    return status;
  }
  const int32_t status = fmFlush(block);
  return status < 0 ? status : load(block);
}

int32_t fmSkip(int32_t channel, int32_t count) {
  fmFcb* block = CFI__binary_block(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  return fmSeek(block, static_cast<int64_t>(block->position) + count);
}
