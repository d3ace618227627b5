// Data-format conversion of the five exchange types (internal to the opening and
// closing routines): when KORA_MACHINE_FORMAT names a foreign representation, reading
// runs the converter into a unique local file that the channel reads instead, and a
// kept written file is converted in place after its close.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi.h"
#include "services/cfi/cfi_channel.h"

// Opens spec as a binary stream, converting when the type and KORA_MACHINE_FORMAT ask
// for it. Result: the channel or a status.
int32_t FM__open_converting(const CMSG* spec, int32_t access, int32_t type, udHdr* header);
// Closes the channel's block with disposition (0 keep, other discard) and finishes its
// conversion, if it has one. Result: the first failure, else 0.
int32_t FM__close_converting(fmFcb* block, int32_t disposition);
// Drops the channel's conversion record without converting (a read record's local
// file is removed); nothing when the channel has none.
void FM__drop_conversion(int32_t channel);
// Drops the records whose channel was closed by a route that does not know of them.
void FM__drop_stale_conversions();
