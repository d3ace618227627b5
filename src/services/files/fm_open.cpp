// Opening numbered files in the four organisations.
#include "services/cfi/cfi_channel.h"
#include "services/files/cfi_files.h"
#include "services/cfi/cfi_layer.h"
#include "services/files/fm_open_convert.h"

namespace {

// Reaches open_plainly from fm1010_ only; fm1030_ turns negative lengths away.
constexpr int32_t TEXT_RECORD_LENGTH = -1;

// The header the OS layer receives: empty texts and the organisation's record length.
udHdr header_with(int32_t record_length) {
  udHdr header{};
  header.record_length = record_length;
  return header;
}

int32_t open_plainly(const CMSG* spec, int32_t access, int32_t type, int32_t organisation,
                     int32_t record_length) {
  // Must precede fmOpen, which may hand out a channel number whose old conversion record is still
  // in use. Once the number is taken again, dropping the old record would come too late for a
  // clean start.
  FM__drop_stale_conversions();
  udHdr header = header_with(record_length);
  return fmOpen(spec, access, type, organisation, &header);
}

}  // namespace

void fm1000_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status) {
  if (CFI__debug_hook(1000, status)) return;
  // An access of 101 opens with 1 and no conversion. Below 100, FM__open_converting decides
  // whether to convert and drops stale records itself.
  if (*access >= CFI_NO_CONVERSION) {
    *status =
        open_plainly(spec, *access % CFI_NO_CONVERSION, *type, UD_ORG_BINARY, CFI_DEFAULT_RECORD_LENGTH);
    return;
  }
  udHdr header = header_with(CFI_DEFAULT_RECORD_LENGTH);
  *status = FM__open_converting(spec, *access, *type, &header);
}

void fm1010_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status) {
  if (CFI__debug_hook(1010, status)) return;
  *status = open_plainly(spec, *access, *type, UD_ORG_TEXT, TEXT_RECORD_LENGTH);
}

void fm1020_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status) {
  if (CFI__debug_hook(1020, status)) return;
  *status = open_plainly(spec, *access, *type, UD_ORG_BLOCKS, CFI_DEFAULT_RECORD_LENGTH);
}

void fm1030_(const CMSG* spec, const int32_t* access, const int32_t* type, const int32_t* record_length,
             int32_t* status) {
  if (CFI__debug_hook(1030, status)) return;
  *status = *record_length < 0 ? CFI_BAD_PARAMETER
                               : open_plainly(spec, *access, *type, UD_ORG_RECORDS, *record_length);
}

void fm1040_(const CMSG* spec, const int32_t* access, const int32_t* type, const int32_t* organisation,
             udHdr* header, int32_t* status) {
  if (CFI__debug_hook(1040, status)) return;
  // This routine bypasses open_plainly because the caller supplies the header, so it has to drop
  // stale records itself. The header's record length is passed on as the caller set it.
  FM__drop_stale_conversions();
  *status = fmOpen(spec, *access, *type, *organisation, header);
}

void fm1050_(const int32_t* /*unused*/, int32_t* status) {
  // The hook is asked first here too, so when it returns true its status stands instead of the
  // fixed refusal.
  if (CFI__debug_hook(1050, status)) return;
  *status = CFI_INVALID_REQUEST;
}
