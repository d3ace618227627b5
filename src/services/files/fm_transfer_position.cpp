// Positions of a channel: asking, moving and rewinding.
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/files/fm_transfer_internal.h"
#include "services/ud/ud.h"

namespace {

// The position of an open channel: organisations 1 and 3 the channel's own, 2 and 4
// the OS layer's (a byte offset of text, a record number of fixed records).
int32_t position_of(int32_t channel) {
  const fmFcb* block = CFI__open_block(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  switch (block->organisation) {
    case UD_ORG_BINARY:
    case UD_ORG_BLOCKS: return block->position;
    case UD_ORG_TEXT:
    case UD_ORG_RECORDS: return udNote(block->os_channel);
    default: return CFI_NOT_OPEN;
  }
}

// Moves an open channel; other_organisation is the status for a channel that has no
// position. A -23 sticky status is cleared first; the result becomes the sticky status.
int32_t move_to(int32_t channel, int64_t position, int32_t other_organisation) {
  fmFcb* block = CFI__open_block(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  if (block->sticky_status == CFI_END_OF_FILE) block->sticky_status = 0;
  if (block->sticky_status < 0) return block->sticky_status;
  int32_t result = 0;
  switch (block->organisation) {
    case UD_ORG_BINARY: result = fmSeek(block, position); break;
    case UD_ORG_TEXT:
    case UD_ORG_RECORDS:
      result = FM__fits(position) ? udSeek(block->os_channel, static_cast<int32_t>(position))
                                  : CFI_BAD_PARAMETER;
      break;
    default: return other_organisation;
  }
  if (result > 0) result = 0;
  block->sticky_status = result;
  return result;
}

}  // namespace

void fm1310_(const int32_t* channel, CFI_position* position, int32_t* status) {
  const int32_t at = position_of(*channel);
  *status = at < 0 ? at : 0;
  *position = at < 0 ? CFI_position{0, 0} : CFI_position{at / CFI_BLOCK_SIZE, at % CFI_BLOCK_SIZE};
}

void fm1310a_(const int32_t* channel, int32_t* position, int32_t* status) {
  const int32_t at = position_of(*channel);
  *status = at < 0 ? at : 0;
  *position = at < 0 ? 0 : at;
}

void fm1311_(const int32_t* channel, const CFI_position* position, int32_t* status) {
  const int64_t at = static_cast<int64_t>(position->block) * CFI_BLOCK_SIZE + position->offset;
  *status = move_to(*channel, at, CFI_NOT_OPEN);
}

void fm1311a_(const int32_t* channel, const int32_t* position, int32_t* status) {
  *status = move_to(*channel, *position, CFI_NOT_OPEN);
}

void fm1320_(const int32_t* channel, int32_t* status) {
  if (CFI__debug_hook(1320, status)) return;
  *status = move_to(*channel, 0, CFI_INVALID_REQUEST);
}
