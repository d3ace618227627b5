// Numbered files: opening in the four organisations, closing with a disposition,
// protecting channels, enlarging a binary buffer, channel attributes; and the
// transfers on an open channel (binary items, counted strings, text lines, blocks,
// records), skips, positions and rewinding, plain or in the universal representation.
//
// By-reference family: every argument by pointer, the status last (0 or more success,
// negative a file-layer status, cfi.h). Opening routines return the channel (0..19)
// in the status. Specifications are counted strings of at most L_SPEC characters.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"
#include "core/mach/mach.h"
#include "services/cfi/cfi.h"

inline constexpr int32_t CFI_CONVERSION_ERROR = -96;  // "Conversion error"
inline constexpr int32_t CFI_BAD_STRING_LENGTH = -162;

// An access of this value or more opens with access modulo 100 and never converts;
// a disposition of this value or more closes without converting.
inline constexpr int32_t CFI_NO_CONVERSION = 100;

// A position as a block of 512 bytes and an offset in it.
struct CFI_position {
  int32_t block;
  int32_t offset;
};

// ---- Opening and closing -----------------------------------------------------------

// Binary stream (record length 512); data-format conversion of the five exchange types
// when KORA_MACHINE_FORMAT names a foreign representation and access is below 100.
void fm1000_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status);
void fm1010_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status);  // text
void fm1020_(const CMSG* spec, const int32_t* access, const int32_t* type, int32_t* status);  // blocks
// Records: record length 0 means variable records; negative gives -121.
void fm1030_(const CMSG* spec, const int32_t* access, const int32_t* type, const int32_t* record_length,
             int32_t* status);
// The caller's organisation (bits above the low four go to the OS layer) and header.
void fm1040_(const CMSG* spec, const int32_t* access, const int32_t* type, const int32_t* organisation,
             udHdr* header, int32_t* status);
// Always -123.
void fm1050_(const int32_t* unused, int32_t* status);

// Closes the channel (which becomes -1); disposition modulo 100: 0 keeps, other
// discards; below 100 a data-format conversion is finished too.
void fm1400_(int32_t* channel, const int32_t* disposition, int32_t* status);
// Closes every unprotected channel with discard.
void fm1410_();
// Protects the channel: fm1410_ leaves it open.
void fm1420_(const int32_t* channel, int32_t* status);
// Enlarges an unused binary channel's buffer to blocks x 512 bytes (at most 8192).
void fm1430_(const int32_t* channel, const int32_t* blocks, int32_t* status);

// Attribute items of fm1440_ and fm1441_.
inline constexpr int32_t CFI_ITEM_TYPE = 1;
inline constexpr int32_t CFI_ITEM_CLASS = 2;
inline constexpr int32_t CFI_ITEM_ORGANISATION = 3;
inline constexpr int32_t CFI_ITEM_ATTRIBUTE4 = 4;
inline constexpr int32_t CFI_ITEM_STICKY = 5;
inline constexpr int32_t CFI_ITEM_SIZE = 6;
inline constexpr int32_t CFI_ITEM_RECORD_LENGTH = 7;
inline constexpr int32_t CFI_ITEM_READ_LENGTH = 8;
inline constexpr int32_t CFI_ITEM_DATES = 9;             // six int32: {day, time} x 3
inline constexpr int32_t CFI_ITEM_SPEC = 10;             // CMSG
inline constexpr int32_t CFI_ITEM_SPEC_AT_OPEN = 11;     // CMSG
inline constexpr int32_t CFI_ITEM_KEEP_LAST_BLOCK = 12;  // fm1441_ only
inline constexpr int32_t CFI_ITEM_REPRESENTATION = 13;   // from the part-file header
inline constexpr int32_t CFI_ITEM_RELEASE = 14;          // from the part-file header
// fm1441_ only, text channels: a value other than 0 makes each line reach the file as it
// is written, at the file's end (udWriteThrough); there is no way back.
inline constexpr int32_t CFI_ITEM_WRITE_THROUGH = 15;

void fm1440_(const int32_t* channel, const int32_t* item, void* value, int32_t* status);
void fm1441_(const int32_t* channel, const int32_t* item, const int32_t* value, int32_t* status);

// ---- Binary reads (organisation 1): channel, count n, destination, status ------------

void fm1100_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // n up to 4s
void fm1100a_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);  // n up to 2s
void fm1101_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // 4n
void fm1102_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // 8n
void fm1103_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // n
void fm1104_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // 4n
void fm1106_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // 4n
void fm1107_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);   // 2n
// n bytes, or the bytes left before the end; status = bytes read, or -23.
void fm1109_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);

// ---- Binary writes (organisation 1): channel, count n, source, status ----------------

void fm1200_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1200a_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1201_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1202_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1203_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1204_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1206_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);
void fm1207_(const int32_t* channel, const int32_t* count, const void* buffer, int32_t* status);

// ---- Skips (organisation 1): channel, count n, status ---------------------------------

void fm1300_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1300a_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1301_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1302_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1303_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1304_(const int32_t* channel, const int32_t* count, int32_t* status);
void fm1307_(const int32_t* channel, const int32_t* count, int32_t* status);

// ---- Counted strings (organisation 1) ---------------------------------------------------

// A length word and the text; a length above 132 gives -162 (and length 0).
void fm1105_(const int32_t* channel, CMSG* text, int32_t* status);
// buffer: {int32 maximum (in and out); char text[]}: at most maximum characters.
void fm1105a_(const int32_t* channel, void* buffer, int32_t* status);
// The length word and the text padded to a multiple of 4; a length outside 0..132: -162.
void fm1205_(const int32_t* channel, const CMSG* text, int32_t* status);

// ---- Converting binary transfers: universal representation in the file -----------------

// Reads convert the items read to the local representation; writes convert the
// caller's items in place to the universal representation, then write them.
void fm1101u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1102u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1104u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1106u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1107u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1201u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1202u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1204u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1206u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);
void fm1207u_(const int32_t* channel, const int32_t* count, void* buffer, int32_t* status);

// Converts count items of buffer from representation source to target with the
// converter, leaving the process's current conversion as it was.
void fmConvertData(int32_t count, void* buffer, int32_t source, int32_t target, MACH_converter converter);

// ---- Text lines (organisation 2) ------------------------------------------------------

// One line of at most the channel's maximum read length; length 0 on failure.
void fm1110_(const int32_t* channel, int32_t* length, char* buffer, int32_t* status);
void fm1210_(const int32_t* channel, const int32_t* length, const char* text, int32_t* status);
// A page-break line.
void fm1211_(const int32_t* channel, int32_t* status);

// ---- Blocks (organisation 3): at block x 512 ------------------------------------------

// status = bytes read, or the failure (-23 beyond the end).
void fm1120_(const int32_t* channel, const int32_t* block, const int32_t* count, void* buffer,
             int32_t* status);
void fm1121_(const int32_t* channel, const int32_t* block, const int32_t* count, void* buffer,
             int32_t* status);
void fm1220_(const int32_t* channel, const int32_t* block, const int32_t* count, const void* data,
             int32_t* status);
void fm1221_(const int32_t* channel, const int32_t* block, const int32_t* count, const void* data,
             int32_t* status);

// ---- Records (organisation 4) ------------------------------------------------------------

// One record of at most the maximum read length; length untouched on failure.
void fm1130_(const int32_t* channel, int32_t* length, void* buffer, int32_t* status);
void fm1230_(const int32_t* channel, const int32_t* length, const void* data, int32_t* status);

// ---- Positions ---------------------------------------------------------------------------

void fm1310_(const int32_t* channel, CFI_position* position, int32_t* status);
void fm1310a_(const int32_t* channel, int32_t* position, int32_t* status);
void fm1311_(const int32_t* channel, const CFI_position* position, int32_t* status);
void fm1311a_(const int32_t* channel, const int32_t* position, int32_t* status);
// Rewinds to position 0.
void fm1320_(const int32_t* channel, int32_t* status);

// Tests: every conversion record forgotten (the channels themselves are not touched).
void FM__reset_conversions();
