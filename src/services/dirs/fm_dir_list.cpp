// Directory listings on channels of organisation 5: opening (with sub-listings),
// entries one by one with the part-header fields of PART files, and the full
// specification of an entry.
#include <cstring>

#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"
#include "services/cfi/cfi_layer.h"
#include "services/names/cfi_names.h"
#include "services/files/fm_open_convert.h"
#include "services/ud/ud.h"

namespace {

fmFcb* listing_block(int32_t channel) {
  fmFcb* block = CFI__open_block(channel);
  return (block != nullptr && block->organisation == UD_ORG_LISTING) ? block : nullptr;
}

// A new listing channel, or a status. A conversion record left by a channel that was
// closed behind the conversion's back goes first, as on every opening: the new block
// may lie where that channel's did, and closing the listing would then convert.
int32_t new_listing(int32_t channel_class, int32_t options, fmFcb** block) {
  FM__drop_stale_conversions();
  const int32_t channel = fmAlcChn();
  if (channel < 0) return channel;
  *block = fmFcbInit(fcbTbl[channel], channel_class, options, UD_ORG_LISTING);
  return channel;
}

// The part-header fields of a PART entry; an entry that cannot be opened keeps none.
int32_t add_part_fields(const fmFcb* listing, udHdr* header) {
  CMSG name;
  name.length = header->name.length;
  std::memcpy(name.text, header->name.text, static_cast<size_t>(header->name.length));
  CMSG full;
  const int32_t status =
      udSetSpec(&listing->spec, CFI_TYPE_PART, UD_OP_MERGE | UD_OP_ADD_EXT, &full, &name);
  if (status < 0) return status;
  // A header that cannot be read leaves the entry as the directory gave it.
  CFI__part_fields(&full, CFI_TYPE_PART, CFI_PART_ALL, CFI_PART_READ, header);
  return 0;
}

}  // namespace

void fm1060_(const CMSG* dirspec, const int32_t* options, const int32_t* /*unused*/, const CMSG* pattern,
             int32_t* status) {
  if (!CFI__enter_file_routine(1060, dirspec, CFI_FILESPEC_TOO_LONG, status)) return;
  if (pattern->length < 0 || pattern->length > UD_NAME_MAX) {
    *status = CFI_NAME_TOO_LONG;
    return;
  }
  fmFcb* block = nullptr;
  const int32_t channel = new_listing(CFI_CHANNEL_CLASS, *options, &block);
  if (channel < 0) {
    *status = channel;
    return;
  }
  const int32_t os_channel = udDirOpn(dirspec, *options, pattern, &block->spec);
  block->spec_at_open = block->spec;
  if (os_channel < 0) {
    fmDirClose(block);
    *status = os_channel;
    return;
  }
  block->os_channel = os_channel;
  *status = channel;
}

void fm1061_(const int32_t* channel, const CMSG* entry, int32_t* status) {
  if (CFI__debug_hook(1061, status)) return;
  const fmFcb* parent = listing_block(*channel);
  if (parent == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  fmFcb* block = nullptr;
  const int32_t sub = new_listing(parent->channel_class, parent->access, &block);
  if (sub < 0) {
    *status = sub;
    return;
  }
  block->parent_listing = parent->channel;
  const int32_t os_channel = udDirOp2(parent->os_channel, entry, &block->spec);
  if (os_channel < 0) {
    fmClose(block, CFI_DISCARD);
    *status = os_channel;
    return;
  }
  block->os_channel = os_channel;
  *status = sub;
}

void fm1160_(const int32_t* channel, udHdr* header, int32_t* status) {
  if (CFI__debug_hook(1160, status)) return;
  fmFcb* block = listing_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  // After the end code (or a failure) every call returns it again.
  if (block->sticky_status != 0) {
    *status = block->sticky_status;
    return;
  }
  const int32_t result = udDirGet(block->os_channel, header);
  if (result != 0) {
    block->sticky_status = result;
    *status = result;
    return;
  }
  const bool part_file = header->type % CFI_TYPE_MODULUS == CFI_TYPE_PART;
  *status = (part_file && !(block->access & UD_LIST_NAMES_ONLY)) ? add_part_fields(block, header) : 0;
}

void fm1161_(const int32_t* channel, const CMSG* entry, CMSG* spec, int32_t* status) {
  if (CFI__debug_hook(1161, status)) return;
  const fmFcb* block = listing_block(*channel);
  if (block == nullptr) {
    *status = CFI_NOT_OPEN;
    return;
  }
  if (block->sticky_status < 0) {
    spec->length = 0;
    *status = block->sticky_status;
    return;
  }
  *status = udDirSpc(block->os_channel, entry, spec);
}
