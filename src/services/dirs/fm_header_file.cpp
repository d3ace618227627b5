// Part-file header fields of a file given by name.
#include <cstring>

#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"

namespace {

// Reads or updates one header field of a named part file, or reads a file's release number. The
// entry points fm1556_ to fm1559_ start from a zeroed record and reach access_named, the two text
// ones through access_text. It checks the type, completes the name with fm1820_ and lets
// CFI__part_fields open, transfer and close. fm2400_ runs its own open, query and close, and
// accepts a different set of types.
constexpr int32_t TYPE_CHECKPOINT = 1;
constexpr int32_t TYPE_CHECKPOINT_EXTRA = 75;
constexpr int32_t TYPE_UDF = 98;

// Binary opens without data-format conversion, and the matching keeping close.
constexpr int32_t READ_PLAIN = CFI_NO_CONVERSION + UD_ACC_READ;
constexpr int32_t UPDATE_PLAIN = CFI_NO_CONVERSION + UD_ACC_UPDATE;
constexpr int32_t KEEP_PLAIN = CFI_NO_CONVERSION + CFI_KEEP;

// The remainder strips multiples of CFI_TYPE_MODULUS, so a type carrying such an offset is judged
// by its base type.
bool has_part_header(int32_t type) {
  const int32_t plain = type % CFI_TYPE_MODULUS;
  return plain == 0 || plain == TYPE_CHECKPOINT || plain == CFI_TYPE_PART ||
         plain == TYPE_CHECKPOINT_EXTRA;
}

// One field of the header of a named file, through a header record of the caller's
// making. A write is reported failed when its close fails: the field reaches the disk
// only then.
int32_t access_named(const CMSG* spec, const int32_t* type, int32_t flag, int32_t direction,
                     udHdr* record) {
  if (!has_part_header(*type)) return CFI_INVALID_REQUEST;
  CMSG full;
  int32_t status = 0;
  fm1820_(spec, type, &full, &status);
  if (status < 0) return status;
  const CFI_part_access access = CFI__part_fields(&full, *type, flag, direction, record);
  // The open status comes first, since the other two stay 0 when nothing was opened. With transfer
  // 0 and close -5, a write returns -5 but a read returns 0, as its data is already in the record.
  if (access.open < 0) return access.open;
  if (direction == CFI_PART_WRITE && access.transfer == 0) return access.close;
  return access.transfer;
}

template <typename Text>
void text_to_record(const CMSG* from, Text* to) {
  to->length = CMSG_bounded_length(*from);
  // Blanks fill the whole field first, so what lies past the copied length is padding: "AB" is
  // stored as length 2, then blanks.
  std::memset(to->text, ' ', sizeof to->text);
  std::memcpy(to->text, from->text, static_cast<size_t>(to->length));
}

template <typename Text>
void text_from_record(const Text& from, CMSG* to) {
  to->length = from.length;
  // No terminator is added, and bytes past the length keep their old content.
  std::memcpy(to->text, from.text, static_cast<size_t>(from.length));
}

void access_text(const CMSG* spec, const int32_t* type, const int32_t* direction, CMSG* text,
                 int32_t flag, int32_t* status) {
  udHdr record{};
  // This must be a reference into record: the transfer works on record, so a copy would miss what
  // is read.
  auto& field = flag == CFI_PART_TEXT1 ? record.text1 : record.text2;
  if (*direction == CFI_PART_WRITE) text_to_record(text, &field);
  *status = access_named(spec, type, flag, *direction, &record);
  if (*status == 0 && *direction != CFI_PART_WRITE) text_from_record(field, text);
}

}  // namespace

CFI_part_access CFI__part_fields(const CMSG* spec, int32_t type, int32_t flags, int32_t direction,
                                 udHdr* header) {
  CFI_part_access result{0, 0, 0};
  // Any direction other than CFI_PART_WRITE opens the file for reading only.
  const int32_t access = direction == CFI_PART_WRITE ? UPDATE_PLAIN : READ_PLAIN;
  int32_t channel = -1;
  fm1000_(spec, &access, &type, &channel);
  if (channel < 0) {
    result.open = channel;
    return result;
  }
  result.transfer = udModPrtHdr(&channel, flags, direction, header);
  // The close runs even after a failed transfer, so the channel is not left open, and its status
  // is kept apart from the transfer's.
  fm1400_(&channel, &KEEP_PLAIN, &result.close);
  return result;
}

void fm1556_(const CMSG* spec, const int32_t* type, const int32_t* direction, CMSG* text,
             int32_t* status) {
  access_text(spec, type, direction, text, CFI_PART_TEXT2, status);
}

void fm1559_(const CMSG* spec, const int32_t* type, const int32_t* direction, CMSG* text,
             int32_t* status) {
  access_text(spec, type, direction, text, CFI_PART_TEXT1, status);
}

void fm1557_(const CMSG* spec, const int32_t* type, const int32_t* direction, int32_t* representation,
             int32_t* status) {
  udHdr record{};
  *status = access_named(spec, type, CFI_PART_REPRESENTATION, *direction, &record);
  if (*status == 0) *representation = record.representation;
}

void fm1558_(const CMSG* spec, const int32_t* type, const int32_t* direction, int32_t* value,
             int32_t* status) {
  udHdr record{};
  // The value must be in the record before the call, which does the writing.
  if (*direction == CFI_PART_WRITE) record.short_field = *value;
  *status = access_named(spec, type, CFI_PART_SHORT, *direction, &record);
  if (*status == 0 && *direction != CFI_PART_WRITE) *value = record.short_field;
}

void fm2400_(const CMSG* spec, const int32_t* type, int32_t* release, int32_t* status) {
  // The type is compared whole here, without has_part_header's remainder.
  const bool suitable =
      (*type >= 0 && *type <= CFI_TYPE_PART) || *type == TYPE_CHECKPOINT_EXTRA || *type == TYPE_UDF;
  if (!suitable) {
    *status = CFI_INVALID_REQUEST;
    return;
  }
  CMSG full;
  fm1820_(spec, type, &full, status);
  if (*status < 0) return;
  int32_t channel = -1;
  fm1000_(&full, &READ_PLAIN, type, &channel);
  if (channel < 0) {
    *status = channel;
    return;
  }
  *status = udGetRelNo(&channel, release);
  // The close status goes into a local and is dropped, so *status still tells how the release
  // query went.
  int32_t closed = 0;
  fm1400_(&channel, &KEEP_PLAIN, &closed);
}
