// Channel attributes: asking (fm1440_) and setting (fm1441_).
#include <cstring>

#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"

namespace {

// Copies bytes because value is untyped: it need not be aligned for an int32, but must have room
// for four bytes.
void put_int(void* value, int32_t n) { std::memcpy(value, &n, sizeof n); }

// The caller's record must hold CFI_SPEC_BYTES whatever the length of the specification.
void put_spec(void* value, const CMSG& spec) { std::memcpy(value, &spec, CFI_SPEC_BYTES); }

// The writer's representation from the part-file header; the status of the header read.
int32_t header_representation(const int32_t* channel, void* value) {
  udHdr header{};
  const int32_t status = udModPrtHdr(channel, CFI_PART_REPRESENTATION, CFI_PART_READ, &header);
  // On a negative status value stays untouched; a status of 0 or more is handed back as it came.
  if (status >= 0) put_int(value, header.representation);
  return status;
}

int32_t header_release(const int32_t* channel, void* value) {
  int32_t release = 0;
  const int32_t status = udGetRelNo(channel, &release);
  if (status >= 0) put_int(value, release);
  return status;
}

}  // namespace

void fm1440_(const int32_t* channel, const int32_t* item, void* value, int32_t* status) {
  if (CFI__debug_hook(1440, status)) return;
  const fmFcb* block = CFI__open_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  *status = 0;
  // Most items are copied from the channel's block in memory and keep status 0. Representation and
  // release are fetched through the ud layer, so their calls replace the status and can fail on an
  // open channel. CFI_ITEM_KEEP_LAST_BLOCK and CFI_ITEM_WRITE_THROUGH can only be set, so asking
  // for them ends in the default case.
  switch (*item) {
    case CFI_ITEM_TYPE: put_int(value, block->type); break;
    case CFI_ITEM_CLASS: put_int(value, block->channel_class); break;
    case CFI_ITEM_ORGANISATION: put_int(value, block->organisation); break;
    case CFI_ITEM_ATTRIBUTE4: put_int(value, block->attribute4); break;
    case CFI_ITEM_STICKY: put_int(value, block->sticky_status); break;
    case CFI_ITEM_SIZE: put_int(value, block->size); break;
    case CFI_ITEM_RECORD_LENGTH: put_int(value, block->record_length); break;
    case CFI_ITEM_READ_LENGTH: put_int(value, block->max_read_length); break;
    // The size is that of the block's whole array, so value must have room for all the dates at
    // once.
    case CFI_ITEM_DATES: std::memcpy(value, block->dates, sizeof block->dates); break;
    case CFI_ITEM_SPEC: put_spec(value, block->spec); break;
    case CFI_ITEM_SPEC_AT_OPEN: put_spec(value, block->spec_at_open); break;
    case CFI_ITEM_REPRESENTATION: *status = header_representation(channel, value); break;
    case CFI_ITEM_RELEASE: *status = header_release(channel, value); break;
    default: *status = CFI_BAD_PARAMETER; break;
  }
}

void fm1441_(const int32_t* channel, const int32_t* item, const int32_t* value, int32_t* status) {
  if (CFI__debug_hook(1441, status)) return;
  fmFcb* block = CFI__open_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  *status = 0;
  // Only a few items can be set; the others get CFI_BAD_PARAMETER and change nothing. Except for
  // write-through, a setting touches just the block in memory.
  switch (*item) {
    case CFI_ITEM_STICKY: block->sticky_status = *value; break;
    case CFI_ITEM_READ_LENGTH: block->max_read_length = *value; break;
    case CFI_ITEM_KEEP_LAST_BLOCK:
      if (*value != 0) {
        // Changes this one bit, because the same word carries others, such as the
        // CFI_FCB_PROTECTED bit that fm1420_ sets.
        block->flags |= CFI_FCB_KEEP_LAST_BLOCK;
      } else {
        block->flags &= ~CFI_FCB_KEEP_LAST_BLOCK;
      }
      break;
    case CFI_ITEM_WRITE_THROUGH:
      // A value of 0 is accepted with status 0 but does nothing. The call takes the OS layer's
      // channel from the block, not the caller's number, and its result becomes the status.
      if (*value != 0) *status = udWriteThrough(block->os_channel);
      break;
    default: *status = CFI_BAD_PARAMETER; break;
  }
}
