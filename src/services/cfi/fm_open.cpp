// Placeholder definitions; the routines are filled in module by module.
#include "services/cfi/cfi_files.h"

// Answers calls of the numbered file routines with CFI_INVALID_REQUEST and does nothing else. No
// channel is opened, moved or closed, and cfiCom and fcbTbl are neither read nor changed, so the
// calls may come in any order, even before start-up. Only the status pointer is used: it must be
// valid, while the other arguments are never looked at. Output arguments keep whatever the caller
// had in them, so a caller has to test status before using them.
void fm1000_(const CMSG*, const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1010_(const CMSG*, const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1020_(const CMSG*, const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1030_(const CMSG*, const int32_t*, const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The header is not filled in, so its size, type and record length remain the caller's own values.
void fm1040_(const CMSG*, const int32_t*, const int32_t*, const int32_t*, udHdr*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// A channel number passed here stays as it is in the table; closing is done by fmClose, fmReset or
// fm1901_.
void fm1050_(const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The first argument is writable but not written, so a caller that preset no value must not read
// it afterwards.
void fm1400_(int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// Has no status argument, so a caller gets no sign of whether anything was done.
void fm1410_() {}
void fm1420_(const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1430_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The untyped buffer is left alone, unlike in fm1920_, which copies a setting into its buffer.
void fm1440_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1441_(const int32_t*, const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// From here to fm1109_ the buffer is an output that stays unwritten: after the call it still holds
// its earlier contents, which must not be taken for data from a file.
void fm1100_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1100a_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1101_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1102_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1103_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1104_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1106_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1107_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1109_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// From here to fm1207_ the data is const and is not read, so nothing reaches a channel's buffer
// and no later flush can write it.
void fm1200_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1200a_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1201_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1202_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1203_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1204_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1206_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1207_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// From here to fm1307_ there is no data argument; status is the sole result, and the channel
// block's position and buffer offset do not move.
void fm1300_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1300a_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1301_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1302_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1303_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1304_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1307_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The counted string keeps its old length and text; it is not emptied as fm1600_ empties its spec.
void fm1105_(const int32_t*, CMSG*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1105a_(const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The string's length is not checked, so even one outside 0 to L_SPEC gives the same status.
void fm1205_(const int32_t*, const CMSG*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The routines ending in u, down to fm1207u_, share one signature with a writable buffer, even
// fm1201u_ to fm1207u_, whose namesakes without the u take const data. The buffer comes back
// unchanged from all of them.
void fm1101u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1102u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1104u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1106u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1107u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1201u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1202u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1204u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1206u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1207u_(const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The data stays in place unconverted and the converter passed in is not called. With no status
// argument, the caller cannot tell this from a finished conversion.
void fmConvertData(const int32_t*, void*, const int32_t*, const int32_t*, MACH_converter) {}
// Neither the writable number nor the characters are set, so the number must not be used as a
// length after the call.
void fm1110_(const int32_t*, int32_t*, char*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1210_(const int32_t*, const int32_t*, const char*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1211_(const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The buffer is left as it was, whatever the three numbers before it say, so no combination of
// them can overrun it.
void fm1120_(const int32_t*, const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1121_(const int32_t*, const int32_t*, const int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1220_(const int32_t*, const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1221_(const int32_t*, const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// As in fm1110_, the writable number keeps the caller's value, here next to an untyped buffer.
void fm1130_(const int32_t*, int32_t*, void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1230_(const int32_t*, const int32_t*, const void*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// The position is not filled in. Handing it on to fm1311_ would pass the caller's own earlier
// contents, so status has to be tested between the two calls.
void fm1310_(const int32_t*, CFI_position*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// Takes a plain int32 where fm1310_ takes a CFI_position; it too is left unset.
void fm1310a_(const int32_t*, int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1311_(const int32_t*, const CFI_position*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1311a_(const int32_t*, const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
void fm1320_(const int32_t*, int32_t* status) {
  *status = CFI_INVALID_REQUEST;
}
// Nothing in this group keeps state between calls, so there is nothing to put back, and calling it
// repeatedly or before any other routine makes no difference.
void FM__reset_conversions() {}
