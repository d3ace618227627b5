// Binary streams: items of 1, 2, 4 and 8 bytes read, written and skipped, and
// counted strings.
#include <cstring>

#include "services/files/cfi_files.h"
#include "services/files/fm_transfer_internal.h"

namespace {

// Chooses how FM__bytes_of reads a count. With ROUND the count is already in bytes and goes up to
// a multiple of the size, so 5 with size 4 gives 8; with ITEMS it counts items, so 5 gives 20.
constexpr bool ROUND = true;
constexpr bool ITEMS = false;
// Width of the length word that precedes the text, both in the file and in the caller's buffer of
// fm1105a_.
constexpr int32_t LENGTH_BYTES = 4;

// The count arrives in 64 bits because scaling can exceed int32_t; it is checked before the
// narrowing, so an oversized skip is refused instead of wrapping.
int32_t skip_bytes(int32_t channel, int64_t bytes) {
  return FM__fits(bytes) ? fmSkip(channel, static_cast<int32_t>(bytes)) : CFI_BAD_PARAMETER;
}

// Reads the length word of a counted string.
int32_t read_length(int32_t channel, int32_t* length) { return fmRead(channel, LENGTH_BYTES, length); }

// Reads the text of a counted string: an end of file inside it is unexpected.
int32_t read_text(int32_t channel, int32_t count, void* text) {
  // The length word has already been read here, so the text must follow. An end of file met by
  // read_length keeps its own status, which lets a caller tell the two apart.
  const int32_t status = fmRead(channel, count, text);
  return status == CFI_END_OF_FILE ? CFI_UNEXPECTED_END : status;
}

}  // namespace

// ---- Reads -------------------------------------------------------------------------

// clang-format off
void fm1100_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 4, ROUND), b); }
// The rounded count is what gets transferred: for 5 bytes the buffer needs room for 6.
void fm1100a_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 2, ROUND), b); }
void fm1101_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
// 268435456 items make 2147483648 bytes, one more than INT32_MAX, and give CFI_BAD_PARAMETER
// without a transfer.
void fm1102_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 8, ITEMS), b); }
void fm1103_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, *n, b); }
void fm1104_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
void fm1106_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
void fm1107_(const int32_t* c, const int32_t* n, void* b, int32_t* s) { *s = FM__read_bytes(*c, FM__bytes_of(*n, 2, ITEMS), b); }
// clang-format on

void fm1109_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status) {
  // The status carries the bytes read, so a negative count could pass for a failure.
  if (*count < 0) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  *status = fmRead(*channel, *count, buffer);
  if (*status == 0) {
    *status = *count;
    return;
  }
  // Only an end of file leads to a second, shorter read; other failures go back unchanged.
  if (*status != CFI_END_OF_FILE) return;
  fmFcb* block = CFI__binary_block(*channel);
  // The end of file must not remain the channel's sticky status when the remaining bytes can still
  // be delivered.
  block->sticky_status = 0;
  // With size 100, position 90 and a count of 20, the second read asks for 10 bytes and the status
  // becomes 10. This counts on the failed read leaving the position unmoved.
  const int32_t remaining = block->size - block->position;
  // The status still holds CFI_END_OF_FILE here, so the caller sees the end and not a count of 0.
  if (remaining <= 0) return;
  *status = fmRead(*channel, remaining, buffer);
  if (*status == 0) *status = remaining;
}

// ---- Writes ------------------------------------------------------------------------

// clang-format off
void fm1200_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 4, ROUND), b); }
// The buffer must be readable up to the rounded count, since the extra byte is taken from it.
void fm1200a_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 2, ROUND), b); }
void fm1201_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
void fm1202_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 8, ITEMS), b); }
void fm1203_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, *n, b); }
void fm1204_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
void fm1206_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 4, ITEMS), b); }
void fm1207_(const int32_t* c, const int32_t* n, const void* b, int32_t* s) { *s = FM__write_bytes(*c, FM__bytes_of(*n, 2, ITEMS), b); }
// clang-format on

// ---- Skips -------------------------------------------------------------------------

void fm1300_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 4, ROUND));
}
void fm1300a_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 2, ROUND));
}
void fm1301_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 4, ITEMS));
}
void fm1302_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 8, ITEMS));
}
void fm1303_(const int32_t* c, const int32_t* n, int32_t* s) { *s = skip_bytes(*c, *n); }
void fm1304_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 4, ITEMS));
}
void fm1307_(const int32_t* c, const int32_t* n, int32_t* s) {
  *s = skip_bytes(*c, FM__bytes_of(*n, 2, ITEMS));
}

// ---- Counted strings ------------------------------------------------------------------

void fm1105_(const int32_t* channel, CMSG* text, int32_t* status) {
  *status = read_length(*channel, &text->length);
  if (*status < 0) return;
  // The unsigned comparison also catches negative lengths: -1 becomes 4294967295. It must come
  // before read_text, which would otherwise run past the text field.
  if (static_cast<uint32_t>(text->length) > static_cast<uint32_t>(L_SPEC)) {
    text->length = 0;
    *status = CFI_BAD_STRING_LENGTH;
    return;
  }
  *status = read_text(*channel, text->length, text->text);
}

// On entry the first word of the buffer holds the caller's maximum text length; on return it holds
// the length delivered, with the text right behind it.
void fm1105a_(const int32_t* channel, void* buffer, int32_t* status) {
  int32_t stored = 0;
  *status = read_length(*channel, &stored);
  if (*status < 0) return;
  if (stored < 0) {
    *status = CFI_BAD_STRING_LENGTH;
    return;
  }
  int32_t maximum = 0;
  // The buffer is untyped and may not be aligned for an int32_t, hence the copy.
  std::memcpy(&maximum, buffer, sizeof maximum);
  // A maximum of 80 with 12 stored gives 12; a maximum of 10 gives 10.
  if (maximum > stored) maximum = stored;
  if (maximum < 0) maximum = 0;
  std::memcpy(buffer, &maximum, sizeof maximum);
  *status = read_text(*channel, maximum, static_cast<char*>(buffer) + LENGTH_BYTES);
}

void fm1205_(const int32_t* channel, const CMSG* text, int32_t* status) {
  const int32_t length = text->length;
  // Checked before any copying, because record has room for only L_SPEC bytes of text.
  if (length < 0 || length > L_SPEC) {
    *status = CFI_BAD_STRING_LENGTH;
    return;
  }
  // The padding up to the next word is written as zero bytes.
  char record[LENGTH_BYTES + L_SPEC] = {};
  // A length of 5 is padded to 8, so 12 bytes go out, while the length word still says 5.
  const int32_t padded = static_cast<int32_t>(FM__bytes_of(length, 4, ROUND));
  std::memcpy(record, &length, LENGTH_BYTES);
  std::memcpy(record + LENGTH_BYTES, text->text, static_cast<size_t>(length));
  *status = fmWrite(*channel, LENGTH_BYTES + padded, record);
}
