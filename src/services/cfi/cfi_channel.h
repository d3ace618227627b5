// Channels of the numbered file routines: the table of channel blocks, allocation and
// release, and the buffered byte stream of organisation 1 (binary stream) over the OS
// file layer. The other organisations keep a channel block and transfer directly
// through the OS layer.
//
// Every routine returns a file-layer status (cfi.h): 0 or more is success.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/cmsg/cmsg_record.h"
#include "services/cfi/cfi.h"
#include "services/ud/ud.h"

inline constexpr int32_t CFI_CHANNEL_COUNT = 20;
inline constexpr int32_t CFI_BLOCK_SIZE = 512;
inline constexpr int32_t CFI_BUFFER_SIZE = 4096;  // a binary channel's buffer at open
inline constexpr int32_t CFI_BUFFER_MAX = 8192;   // the most it may be enlarged to
inline constexpr int32_t CFI_CHANNEL_CLASS = 2;   // every channel opened by this layer
inline constexpr int32_t CFI_ATTRIBUTE4 = 105;
inline constexpr int32_t CFI_DEFAULT_RECORD_LENGTH = 512;
inline constexpr int32_t CFI_DEFAULT_READ_LENGTH = L_SPEC;  // longest line or record of one read

// Organisations and access codes are the OS layer's (UD_ORG_*, UD_ACC_*); an
// opening's organisation argument carries the organisation in its low four bits.
inline constexpr int32_t CFI_ORG_MASK = 0xF;

inline constexpr int32_t CFI_KEEP = 0;     // disposition: keep the file
inline constexpr int32_t CFI_DISCARD = 1;  // any other value discards it

// Bits of a channel block's flags.
inline constexpr int32_t CFI_FCB_DIRTY = 0x02;
inline constexpr int32_t CFI_FCB_WRITABLE = 0x04;   // opened for other than reading
inline constexpr int32_t CFI_FCB_PROTECTED = 0x08;  // closing all unprotected channels keeps it
inline constexpr int32_t CFI_FCB_KEEP_LAST_BLOCK = 0x20;

struct fmFcb {
  int32_t organisation;  // UD_ORG_*, 0 only in the free marker
  int32_t channel;
  int32_t channel_class;
  int32_t access;  // 1..7; a listing's options word
  int32_t type;
  int32_t attribute4;
  int32_t record_length;
  int32_t flags;
  // Buffer of a binary channel (null for the other organisations):
  // buffer_start <= current <= data_end <= limit.
  char* buffer_start;
  char* current;
  char* limit;
  char* data_end;
  int32_t buffer_size;
  int32_t max_read_length;
  int32_t os_channel;  // -1 until opened
  int32_t position;    // byte position of the binary stream
  // File offset of buffer_start: the buffer holds the file's bytes from there to
  // buffer_offset + (data_end - buffer_start).
  int32_t buffer_offset;
  // Exact file offset where the last block transfer ended: 0 before the first, -1
  // after a failed one (the descriptor's offset is then unknown).
  int32_t next_os_offset;
  int32_t size;
  int32_t sticky_status;   // first failure of a transfer; a listing's end code
  int32_t parent_listing;  // channel of a sub-listing's parent, else -1
  CFI_day_time dates[3];
  CMSG spec;          // resolved specification, written by the OS layer at open
  CMSG spec_at_open;  // copy taken right after the open
};

// A free table entry points at the free marker; before the layer's start-up the
// entries are null.
extern fmFcb CFI_nullfcb;
extern fmFcb* fcbTbl[CFI_CHANNEL_COUNT];

// The open block of a channel; null when the channel is outside 0..19 or free.
fmFcb* CFI__open_block(int32_t channel);
// The open block of a binary-stream channel; null for any other channel.
fmFcb* CFI__binary_block(int32_t channel);

// ---- Allocation and release ----------------------------------------------------

// Lowest free channel with a new block in place (starting the file layer when it
// was never started), or -22 with the channel list in the system log.
int32_t fmAlcChn();
// Initial values of every field but the channel number, which the block keeps.
fmFcb* fmFcbInit(fmFcb* block, int32_t channel_class, int32_t access, int32_t organisation);

// Opens spec through the OS layer on a new channel. The organisation's bits above
// the low four go to the OS layer. The header (null: a default one) receives what the
// OS layer reports. Result: the channel or a status.
int32_t fmOpen(const CMSG* spec, int32_t access, int32_t type, int32_t organisation, udHdr* header);
// disposition 0 keeps the file, any other discards it; a channel on which a transfer
// failed is discarded whatever was asked, and its failure returned.
int32_t fmClose(fmFcb* block, int32_t disposition);
// Closes a listing and, first, every sub-listing of it.
int32_t fmDirClose(fmFcb* block);
// Closes every channel in use: all = 0 skips protected channels; protected channels
// are kept, the others discarded. Result: the first failure, else 0.
int32_t fmReset(int32_t all);

using CFI_print_fn = int (*)(FILE* stream, const char* format, ...);
// The channels in use with their specifications; nothing when stream is null.
void FM_print_channel_users(FILE* stream, CFI_print_fn print);

// ---- Binary stream ---------------------------------------------------------------

int32_t fmRead(int32_t channel, int32_t count, void* destination);
int32_t fmWrite(int32_t channel, int32_t count, const void* source);
int32_t fmSkip(int32_t channel, int32_t count);
int32_t fmSeek(fmFcb* block, int64_t position);
int32_t fmFlush(fmFcb* block);
// Replaces an unused binary channel's buffer by an empty one of bytes (a multiple of
// 512); a buffer at least that large is kept.
void CFI__enlarge_buffer(fmFcb* block, int32_t bytes);

// Transfers at an exact file offset on the channel's OS channel. fmBlkRead returns
// the bytes read (fewer only at the end of the file) or -23 when none are left.
// A failure becomes the sticky status.
int32_t fmBlkRead(fmFcb* block, int32_t offset, int32_t count, void* destination);
int32_t fmBlkWrite(fmFcb* block, int32_t offset, int32_t count, const void* source);

// ---- Storage of the file layer ----------------------------------------------------

// The count rounded up to a multiple of 512; *pointer receives new persistent
// storage of that size.
int32_t udAlcBuf(int32_t count, void** pointer);
int32_t udAlcMem(int32_t count, void** pointer);
int32_t udFreBuf(void* pointer, int32_t size);
int32_t udFreMem(void* pointer, int32_t size);
