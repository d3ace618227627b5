// The channel table: allocation of channels and their blocks, initial values, the
// channel list of the system log, and the storage routines of the file layer.
#include "services/cfi/cfi_channel.h"

#include <cstring>

#include "core/error/error.h"
#include "core/mem/sm.h"
#include "services/cfi/cfi_layer.h"

// Hands out numbered channels from a fixed table and gives each a freshly initialised block. A
// table entry is null before start-up, points at the shared marker while free, and otherwise
// points at the channel's own block; the lookups turn the first two cases into null, so callers
// test only one thing. Blocks and buffers come from the same persistent storage routines.
fmFcb CFI_nullfcb{};
fmFcb* fcbTbl[CFI_CHANNEL_COUNT] = {};

fmFcb* CFI__open_block(int32_t channel) {
  if (channel < 0 || channel >= CFI_CHANNEL_COUNT) return nullptr;
  fmFcb* block = fcbTbl[channel];
  return (block == nullptr || block == &CFI_nullfcb) ? nullptr : block;
}

fmFcb* CFI__binary_block(int32_t channel) {
  fmFcb* block = CFI__open_block(channel);
  return (block != nullptr && block->organisation == UD_ORG_BINARY) ? block : nullptr;
}

fmFcb* fmFcbInit(fmFcb* block, int32_t channel_class, int32_t access, int32_t organisation) {
  // Saved first because the reset below clears the whole block, including the number that has to
  // survive it.
  const int32_t channel = block->channel;
  *block = fmFcb{};
  block->organisation = organisation;
  block->channel = channel;
  block->channel_class = channel_class;
  block->access = access;
  block->attribute4 = CFI_ATTRIBUTE4;
  block->record_length = CFI_DEFAULT_RECORD_LENGTH;
  block->flags = access != UD_ACC_READ ? CFI_FCB_WRITABLE : 0;
  block->max_read_length = CFI_DEFAULT_READ_LENGTH;
  block->os_channel = -1;
  // Channel 0 is a valid channel, so a zeroed field would name it as the parent.
  block->parent_listing = -1;
  return block;
}

int32_t fmAlcChn() {
  // Entry 0 stands for the whole table: null means that start-up has not yet filled in the free
  // markers the search below looks for.
  if (fcbTbl[0] == nullptr) {
    const int32_t status = CFI__start_implicitly();
    if (status < 0) return status;
  }
  for (int32_t channel = 0; channel < CFI_CHANNEL_COUNT; ++channel) {
    if (fcbTbl[channel] != &CFI_nullfcb) continue;
    void* storage = nullptr;
    udAlcMem(sizeof(fmFcb), &storage);
    auto* block = static_cast<fmFcb*>(storage);
    // Set before fmFcbInit, which reads the number from the block and carries it over.
    block->channel = channel;
    fmFcbInit(block, 0, 0, 0);
    fcbTbl[channel] = block;
    return channel;
  }
  FM_print_channel_users(ERROR_ask_system_log_stream(), std::fprintf);
  return CFI_TOO_MANY_FILES;
}

void FM_print_channel_users(FILE* stream, CFI_print_fn print) {
  if (stream == nullptr) return;
  print(stream, "KO File Channels in use:\n");
  for (int32_t channel = 0; channel < CFI_CHANNEL_COUNT; ++channel) {
    const fmFcb* block = CFI__open_block(channel);
    if (block == nullptr) continue;
    const int32_t length = CMSG_bounded_length(block->spec);
    const int32_t open_length = CMSG_bounded_length(block->spec_at_open);
    print(stream, "Channel %d '%.*s'\n", static_cast<int>(channel), static_cast<int>(length),
          block->spec.text);
    // The lengths are compared first, so memcmp runs only when both texts have the same number of
    // bytes.
    if (length != open_length || std::memcmp(block->spec.text, block->spec_at_open.text, length) != 0) {
      print(stream, "          ['%.*s']\n", static_cast<int>(open_length), block->spec_at_open.text);
    }
  }
  std::fflush(stream);
}

int32_t udAlcBuf(int32_t count, void** pointer) {
  // Adding 511 before the division rounds up: 513 gives 1024, while 512 stays 512 and 0 stays 0.
  const int64_t rounded =
      (static_cast<int64_t>(count) + CFI_BLOCK_SIZE - 1) / CFI_BLOCK_SIZE * CFI_BLOCK_SIZE;
  const int32_t bytes = static_cast<int32_t>(rounded);
  *pointer = SM_alloc_persistent(bytes);
  return bytes;
}

int32_t udAlcMem(int32_t count, void** pointer) {
  *pointer = SM_alloc_persistent(count);
  return 0;
}

int32_t udFreBuf(void* pointer, int32_t size) { return udFreMem(pointer, size); }

int32_t udFreMem(void* pointer, int32_t /*size*/) {
  SM_free(pointer);
  return 0;
}
