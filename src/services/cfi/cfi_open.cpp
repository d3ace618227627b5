// Opening and closing channels: the channel block around an OS channel, the buffer of
// a binary stream, and the dispositions of a close.
#include <cstring>

#include "services/cfi/cfi_channel.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t TYPE_MODULUS = 1000;

void take_header(fmFcb* block, const udHdr& header) {
  block->size = header.size;
  block->type = header.type;
  block->record_length = header.record_length;
  std::memcpy(block->dates, header.dates, sizeof block->dates);
  block->max_read_length = header.record_length > 0 ? header.record_length : CFI_DEFAULT_READ_LENGTH;
}

void free_buffer(fmFcb* block) {
  if (block->buffer_start == nullptr) return;
  udFreBuf(block->buffer_start, block->buffer_size);
  block->buffer_start = block->current = block->limit = block->data_end = nullptr;
  block->buffer_size = 0;
}

// The block's storage goes back and its channel becomes free.
void release(fmFcb* block) {
  free_buffer(block);
  fcbTbl[block->channel] = &CFI_nullfcb;
  udFreMem(block, sizeof(fmFcb));
}

}  // namespace

void CFI__enlarge_buffer(fmFcb* block, int32_t bytes) {
  if (block->buffer_start != nullptr && block->buffer_size >= bytes) return;
  free_buffer(block);
  void* storage = nullptr;
  block->buffer_size = udAlcBuf(bytes, &storage);
  block->buffer_start = block->current = block->data_end = static_cast<char*>(storage);
  block->limit = block->buffer_start + block->buffer_size;
}

int32_t fmOpen(const CMSG* spec, int32_t access, int32_t type, int32_t organisation, udHdr* header) {
  const int32_t low_organisation = organisation & CFI_ORG_MASK;
  const int64_t mode = static_cast<int64_t>(organisation) * 16 + access;
  if (access < UD_ACC_READ || access > UD_ACC_SCRATCH || low_organisation < UD_ORG_BINARY ||
      low_organisation > UD_ORG_RECORDS || organisation < 0 || mode > INT32_MAX) {
    return CFI_INVALID_OPEN_MODE;
  }
  if (spec->length < 0 || spec->length > L_SPEC) return CFI_FILESPEC_TOO_LONG;
  // Types keep their sign modulo 1000; a negative one names no row of the type table.
  const int32_t file_type = type % TYPE_MODULUS;
  if (file_type < 0) return CFI_BAD_PARAMETER;

  const int32_t channel = fmAlcChn();
  if (channel < 0) return channel;
  fmFcb* block = fmFcbInit(fcbTbl[channel], CFI_CHANNEL_CLASS, access, low_organisation);
  if (low_organisation == UD_ORG_BINARY) CFI__enlarge_buffer(block, CFI_BUFFER_SIZE);

  udHdr own_header{};
  own_header.record_length = CFI_DEFAULT_RECORD_LENGTH;
  if (header == nullptr) header = &own_header;
  const int32_t os_channel = udOpen(spec, static_cast<int32_t>(mode), file_type, header, &block->spec);
  block->spec_at_open = block->spec;
  if (os_channel < 0) {
    fmClose(block, CFI_DISCARD);
    return os_channel;
  }
  block->os_channel = os_channel;
  take_header(block, *header);
  // Appended bytes reach the end of the file whatever the offset they are written at,
  // so the stream starts there: its buffer then never takes in (and writes out again)
  // bytes that the file already holds.
  if (access == UD_ACC_APPEND && low_organisation == UD_ORG_BINARY) {
    block->position = block->size;
    block->buffer_offset = block->size;
  }
  return channel;
}

int32_t fmClose(fmFcb* block, int32_t disposition) {
  if (block->organisation == UD_ORG_LISTING) return fmDirClose(block);
  if (disposition == CFI_KEEP && block->organisation == UD_ORG_BINARY) fmFlush(block);
  const int32_t sticky = block->sticky_status;
  const int32_t result = (disposition != CFI_KEEP || sticky == CFI_END_OF_FILE) ? 0 : sticky;
  // A channel whose transfers or flush failed is discarded even when keeping was asked.
  if (result < 0) disposition = CFI_DISCARD;
  const int32_t closed = block->os_channel >= 0 ? udClose(block->os_channel, disposition) : 0;
  release(block);
  if (closed < 0) return closed;
  return result < 0 ? result : 0;
}

int32_t fmDirClose(fmFcb* block) {
  const int32_t channel = block->channel;
  // Free the entry first, so that no chain of parent listings leads back here.
  fcbTbl[channel] = &CFI_nullfcb;
  int32_t sub_status = 0;
  for (int32_t other = 0; other < CFI_CHANNEL_COUNT; ++other) {
    fmFcb* sub = CFI__open_block(other);
    if (sub == nullptr || sub->organisation != UD_ORG_LISTING || sub->parent_listing != channel) continue;
    const int32_t status = fmDirClose(sub);
    if (status < 0) sub_status = status;
  }
  const int32_t closed = block->os_channel >= 0 ? udDirCls(block->os_channel) : 0;
  release(block);
  if (closed < 0) return closed;
  return sub_status;
}

int32_t fmReset(int32_t all) {
  int32_t first_failure = 0;
  for (int32_t channel = 0; channel < CFI_CHANNEL_COUNT; ++channel) {
    fmFcb* block = CFI__open_block(channel);
    if (block == nullptr) continue;
    const bool is_protected = (block->flags & CFI_FCB_PROTECTED) != 0;
    if (is_protected && all == 0) continue;
    const int32_t status = fmClose(block, is_protected ? CFI_KEEP : CFI_DISCARD);
    if (status < 0 && first_failure == 0) first_failure = status;
  }
  return first_failure;
}
