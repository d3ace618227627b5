// Block transfers between a channel and its OS channel at exact file offsets. The
// descriptor's offset is tracked in the block, so a transfer that continues where the
// previous one ended needs no positioning call.
#include <climits>

#include "services/cfi/cfi_channel.h"
#include "services/ud/ud.h"

namespace {

int32_t fail(fmFcb* block, int32_t status) {
  block->sticky_status = status;
  block->next_os_offset = -1;
  return status;
}

// Places the OS channel at offset. The OS layer's block positioning goes to the block
// boundary below, which would move partial blocks to wrong offsets.
int32_t position_at(fmFcb* block, int32_t offset) {
  if (offset == block->next_os_offset) return 0;
  return udSeekByte(block->os_channel, offset);
}

// The offset after n bytes at offset; -1 (unknown) beyond the int32 range.
int32_t end_of(int32_t offset, int32_t n) {
  const int64_t end = static_cast<int64_t>(offset) + n;
  return end > INT32_MAX ? -1 : static_cast<int32_t>(end);
}

}  // namespace

int32_t fmBlkRead(fmFcb* block, int32_t offset, int32_t count, void* destination) {
  int32_t status = position_at(block, offset);
  if (status < 0) return fail(block, status);
  char* bytes = static_cast<char*>(destination);
  int32_t got = 0;
  while (got < count) {
    status = udRead(block->os_channel, count - got, bytes + got);
    if (status == CFI_END_OF_FILE) break;
    if (status < 0) return fail(block, status);
    got += status;
  }
  block->next_os_offset = end_of(offset, got);
  return (got == 0 && count > 0) ? CFI_END_OF_FILE : got;
}

int32_t fmBlkWrite(fmFcb* block, int32_t offset, int32_t count, const void* source) {
  int32_t status = position_at(block, offset);
  if (status >= 0) status = udWrite(block->os_channel, count, source);
  if (status < 0) return fail(block, status);
  block->next_os_offset = end_of(offset, count);
  return 0;
}
