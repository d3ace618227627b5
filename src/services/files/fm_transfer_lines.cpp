// Text lines, 512-byte blocks and records: transfers straight through the OS layer,
// guarded by the channel's organisation and sticky status.
#include "services/files/cfi_files.h"
#include "services/files/fm_transfer_internal.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t PAGE_BREAK = -1;  // udWrite's length of a page-break line

// The channel's block when it has the organisation and no sticky failure; else null
// with the status. Block channels still transfer after an end of file.
fmFcb* ready_block(int32_t channel, int32_t organisation, int32_t* status) {
  fmFcb* block = CFI__open_block(channel);
  if (block == nullptr || block->organisation != organisation) {
    *status = CFI_NOT_OPEN;
    return nullptr;
  }
  const int32_t sticky = block->sticky_status;
  if (sticky < 0 && !(organisation == UD_ORG_BLOCKS && sticky == CFI_END_OF_FILE)) {
    *status = sticky;
    return nullptr;
  }
  return block;
}

// A failed transfer's status becomes the sticky status.
int32_t noted(fmFcb* block, int32_t result) {
  if (result < 0) block->sticky_status = result;
  return result;
}

// The file offset of a block number; -121 when it lies outside the file layer's range.
int32_t offset_of(int32_t block_number, int64_t* offset) {
  *offset = static_cast<int64_t>(block_number) * CFI_BLOCK_SIZE;
  return block_number < 0 || *offset > INT32_MAX ? CFI_BAD_PARAMETER : 0;
}

void read_block(int32_t channel, int32_t block_number, int32_t count, void* buffer, int32_t* status) {
  fmFcb* block = ready_block(channel, UD_ORG_BLOCKS, status);
  if (block == nullptr) return;
  int64_t offset = 0;
  *status = offset_of(block_number, &offset);
  if (*status < 0) return;
  *status = noted(block, fmBlkRead(block, static_cast<int32_t>(offset), count, buffer));
}

void write_block(int32_t channel, int32_t block_number, int32_t count, const void* data,
                 int32_t* status) {
  fmFcb* block = ready_block(channel, UD_ORG_BLOCKS, status);
  if (block == nullptr) return;
  int64_t offset = 0;
  *status = offset_of(block_number, &offset);
  if (*status < 0) return;
  *status = noted(block, fmBlkWrite(block, static_cast<int32_t>(offset), count, data));
}

// One line or record of at most the channel's maximum read length.
int32_t read_one(int32_t channel, int32_t organisation, int32_t* length, void* buffer) {
  int32_t status = 0;
  fmFcb* block = ready_block(channel, organisation, &status);
  if (block == nullptr) return status;
  const int32_t got = noted(block, udRead(block->os_channel, block->max_read_length, buffer));
  if (got < 0) return got;
  *length = got;
  return 0;
}

int32_t write_one(int32_t channel, int32_t organisation, int32_t length, const void* data) {
  int32_t status = 0;
  fmFcb* block = ready_block(channel, organisation, &status);
  if (block == nullptr) return status;
  const int32_t written = noted(block, udWrite(block->os_channel, length, data));
  return written < 0 ? written : 0;
}

}  // namespace

void fm1110_(const int32_t* channel, int32_t* length, char* buffer, int32_t* status) {
  *status = read_one(*channel, UD_ORG_TEXT, length, buffer);
  if (*status < 0) *length = 0;
}

void fm1210_(const int32_t* channel, const int32_t* length, const char* text, int32_t* status) {
  // A negative length would name the page break; it writes an empty line instead.
  *status = write_one(*channel, UD_ORG_TEXT, *length < 0 ? 0 : *length, text);
}

void fm1211_(const int32_t* channel, int32_t* status) {
  *status = write_one(*channel, UD_ORG_TEXT, PAGE_BREAK, nullptr);
}

void fm1120_(const int32_t* c, const int32_t* n, const int32_t* count, void* b, int32_t* s) {
  read_block(*c, *n, *count, b, s);
}
void fm1121_(const int32_t* c, const int32_t* n, const int32_t* count, void* b, int32_t* s) {
  read_block(*c, *n, *count, b, s);
}
void fm1220_(const int32_t* c, const int32_t* n, const int32_t* count, const void* d, int32_t* s) {
  write_block(*c, *n, *count, d, s);
}
void fm1221_(const int32_t* c, const int32_t* n, const int32_t* count, const void* d, int32_t* s) {
  write_block(*c, *n, *count, d, s);
}

void fm1130_(const int32_t* channel, int32_t* length, void* buffer, int32_t* status) {
  *status = read_one(*channel, UD_ORG_RECORDS, length, buffer);
}

void fm1230_(const int32_t* channel, const int32_t* length, const void* data, int32_t* status) {
  *status = write_one(*channel, UD_ORG_RECORDS, *length, data);
}
