// The table of OS channels: allocation, release and the free marker.
#include <unistd.h>

#include <cstring>

#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

// Hands out small channel numbers, each an index into a fixed table of block pointers. A slot is
// null until udInit has run, points to the shared CFI_null_udfcb while free, and otherwise owns an
// allocated block. Code that takes a channel number goes through UD__channel, which turns the
// first two states and bad numbers into null.
udFcb CFI_null_udfcb{0,     0,       0, -1, nullptr, nullptr, nullptr, nullptr, {},    nullptr, false,
                     nullptr, 0,       nullptr, 0,  nullptr, 0,       0,       false,   false};
udFcb* udFcbTbl[UD_CHANNEL_COUNT] = {};

void UD__free_channel_slots() {
  for (udFcb*& slot : udFcbTbl) slot = &CFI_null_udfcb;
}

void udFcbInit(udFcb* block, int32_t organisation, int32_t access) {
  block->organisation = organisation;
  block->access = access;
  block->record_length = 0;
  block->fd = -1;
  block->stream = nullptr;
  block->dir = nullptr;
  block->first_pattern = nullptr;
  block->last_pattern = nullptr;
  block->spec.length = 0;
  block->spec.text[0] = '\0';
  block->temp_spec = nullptr;
  block->write_through = false;
  block->terminate_removes = nullptr;
  block->write_behind = nullptr;
  block->held = 0;
  block->final_mode = 0;
  block->read_ahead = nullptr;
  block->ahead_taken = block->ahead_held = 0;
  block->read_ended = block->stream_written = false;
}

int32_t udAlcChn() {
  // After udInit no slot is null, so a null first slot means the module has yet to start.
  if (udFcbTbl[0] == nullptr) {
    const int32_t status = udInit();
    if (status < 0) return status;
  }
  for (int32_t channel = 0; channel < UD_CHANNEL_COUNT; ++channel) {
    if (udFcbTbl[channel] != &CFI_null_udfcb) continue;
    auto* block = static_cast<udFcb*>(UD__alloc(sizeof(udFcb)));
    if (block == nullptr) return CFI_OUT_OF_MEMORY;
    udFcbInit(block, 0, 0);
    // The block is filled in before the table points to it, so UD_remove_temporaries_signal_safe
    // does not meet unset fields.
    udFcbTbl[channel] = block;
    return channel;
  }
  return CFI_TOO_MANY_FILES;
}

udFcb* UD__channel(int32_t channel) {
  if (channel < 0 || channel >= UD_CHANNEL_COUNT) return nullptr;
  udFcb* block = udFcbTbl[channel];
  return (block == nullptr || block == &CFI_null_udfcb) ? nullptr : block;
}

void UD__release_channel(int32_t channel) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr) return;
  // The slot is free before the block is gone, for the terminate signal's sake.
  block->terminate_removes = nullptr;
  udFcbTbl[channel] = &CFI_null_udfcb;
  UD__free(block->temp_spec);
  UD__free(block->write_behind);
  UD__free(block->read_ahead);
  UD__free(block);
}

// Only walks the table and calls unlink, which may be used in a signal handler; failures are
// ignored.
void UD_remove_temporaries_signal_safe() {
  for (udFcb* block : udFcbTbl) {
    if (block == nullptr || block == &CFI_null_udfcb) continue;
    const char* path = block->terminate_removes;
    if (path != nullptr) unlink(path);
  }
}

void UD__reset_module() {
  for (int32_t channel = 0; channel < UD_CHANNEL_COUNT; ++channel) {
    if (UD__channel(channel) != nullptr) udClose(channel, 1);
  }
  // Must follow the closing loop, since UD__channel finds nothing in a zeroed table. The null
  // first slot makes the next udAlcChn run udInit again.
  std::memset(udFcbTbl, 0, sizeof udFcbTbl);
  UD__reset_resolver();
  UD__reset_unique();
  UD__forget_case_listing();
  udLogname.length = 0;
  CFI__save_system_error(0);
}
