// Closing numbered files, protecting channels and enlarging a binary buffer.
#include "services/cfi/cfi_channel.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/files/fm_open_convert.h"

void fm1400_(int32_t* channel, const int32_t* disposition, int32_t* status) {
  if (CFI__debug_hook(1400, status)) return;
  fmFcb* block = CFI__open_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  const int32_t closing = *channel;
  *channel = -1;
  if (*disposition >= CFI_NO_CONVERSION) {
    *status = fmClose(block, *disposition % CFI_NO_CONVERSION);
    FM__drop_conversion(closing);
    return;
  }
  *status = FM__close_converting(block, *disposition);
}

void fm1410_() {
  fmReset(0);
  FM__drop_stale_conversions();
}

void fm1420_(const int32_t* channel, int32_t* status) {
  if (CFI__debug_hook(1420, status)) return;
  fmFcb* block = CFI__open_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  block->flags |= CFI_FCB_PROTECTED;
  *status = 0;
}

void fm1430_(const int32_t* channel, const int32_t* blocks, int32_t* status) {
  if (CFI__debug_hook(1430, status)) return;
  fmFcb* block = CFI__binary_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  // A new buffer would lose the bytes of the present one, written or read. An empty
  // buffer may be replaced wherever the stream stands (an append starts at the end).
  const bool used = block->next_os_offset != 0 || block->data_end != block->buffer_start;
  if (used) {
    *status = CFI_INVALID_REQUEST;
    return;
  }
  const int64_t bytes = static_cast<int64_t>(*blocks) * CFI_BLOCK_SIZE;
  if (bytes <= 0 || bytes > CFI_BUFFER_MAX) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  CFI__enlarge_buffer(block, static_cast<int32_t>(bytes));
  *status = 0;
}
