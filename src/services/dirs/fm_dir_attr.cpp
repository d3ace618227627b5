// File attributes: the OS layer's header of a file, and for PART files the fields of
// the part-file header as well.
#include "services/dirs/cfi_dir.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t NAME_ROOM = 16;  // owner and protection texts

struct FieldBit {
  int32_t valid_bit;
  int32_t part_flag;
};
// Each row pairs a valid-mask bit of the caller's mask with the flag udModPrtHdr takes for the
// same field, so a further part-header field needs a row here to be reached.
constexpr FieldBit PART_FIELDS[] = {
    {CFI_VALID_REPRESENTATION, CFI_PART_REPRESENTATION},
    {CFI_VALID_SHORT, CFI_PART_SHORT},
    {CFI_VALID_TEXT1, CFI_PART_TEXT1},
    {CFI_VALID_TEXT2, CFI_PART_TEXT2},
    {CFI_VALID_DATES, CFI_PART_DATE},
};

int32_t part_flags(int32_t mask) {
  int32_t flags = 0;
  for (const FieldBit& field : PART_FIELDS) {
    // A mask with CFI_VALID_TEXT1 and CFI_VALID_DATES gives 0x04 | 0x10 = 0x14; bits without a row
    // add nothing.
    if (mask & field.valid_bit) flags |= field.part_flag;
  }
  return flags;
}

// Goes by the type udGetHdr reports, not the one passed in; a failed lookup counts as no PART
// file.
bool is_part_file(const CMSG* spec, int32_t type) {
  udHdr header{};
  return udGetHdr(spec, type, 0, &header) >= 0 && header.type == CFI_TYPE_PART;
}

// The part-header fields of mask on a PART file; 0 when the mask selects none.
int32_t transfer_part_fields(const CMSG* spec, int32_t type, int32_t mask, int32_t direction,
                             udHdr* header) {
  const int32_t flags = part_flags(mask);
  if (flags == 0) return 0;
  CMSG path;
  const int32_t status = udSetSpec(spec, type, UD_OP_ABSOLUTE | UD_OP_RECOGNISE, &path, nullptr);
  if (status < 0) return status;
  const CFI_part_access access = CFI__part_fields(&path, type, flags, direction, header);
  if (access.open < 0) return access.open;
  // A transfer status other than 0 takes precedence over the close status.
  return access.transfer != 0 ? access.transfer : access.close;
}

// A text that fills the room exactly passes: with room 16, length 16 fits, while 17 and -1 do not.
bool too_long(int32_t length, int32_t room) { return length < 0 || length > room; }

// Lengths of unselected texts are ignored, so the caller may leave those fields unset.
bool selected_texts_fit(int32_t mask, const udHdr* header) {
  return !((mask & CFI_VALID_OWNER) && too_long(header->owner.length, NAME_ROOM)) &&
         !((mask & CFI_VALID_PROTECTION) && too_long(header->protection.length, NAME_ROOM)) &&
         !((mask & CFI_VALID_TEXT1) && too_long(header->text1.length, L_SPEC)) &&
         !((mask & CFI_VALID_TEXT2) && too_long(header->text2.length, L_SPEC));
}

}  // namespace

void fm1550_(const CMSG* spec, const int32_t* type, const int32_t* mask, udHdr* header, int32_t* status) {
  if (!CFI__enter_file_routine(1550, spec, CFI_FILESPEC_TOO_LONG, status)) return;
  const int32_t plain_type = *type % CFI_TYPE_MODULUS;
  *status = udGetHdr(spec, plain_type, *mask, header);
  if (*status < 0 || header->type != CFI_TYPE_PART) return;
  *status = transfer_part_fields(spec, plain_type, *mask, CFI_PART_READ, header);
}

void fm1551_(const CMSG* spec, const int32_t* type, const int32_t* mask, const udHdr* header,
             int32_t* status) {
  if (!CFI__enter_file_routine(1551, spec, CFI_PARAMETER_TOO_BIG, status)) return;
  // Checked before udModHdr, so an oversized text is refused with nothing changed.
  if (!selected_texts_fit(*mask, header)) {
    *status = CFI_PARAMETER_TOO_BIG;
    return;
  }
  const int32_t plain_type = *type % CFI_TYPE_MODULUS;
  // A failure here does not stop the part-header write below; selecting the representation makes
  // that write fail with CFI_INVALID_REQUEST on a PART file, after this step has run.
  const int32_t changed = udModHdr(spec, plain_type, *mask, header);
  int32_t part_status = 0;
  if (is_part_file(spec, plain_type)) {
    udHdr fields = *header;  // the header is only read when writing
    part_status = transfer_part_fields(spec, plain_type, *mask, CFI_PART_WRITE, &fields);
  }
  // The first step's failure outranks the part header's, and success of both is reported as 0.
  if (changed < 0) *status = changed;
  else *status = part_status < 0 ? part_status : 0;
}
