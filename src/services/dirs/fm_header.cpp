// Part-file header fields on an open binary channel.
//
// The header is written in the byte order of the machine that wrote it; its
// representation code says which. Every value read is converted from that
// representation to the local one, every value written back in the other direction.
// The caller's position on the channel is the same afterwards, and offsets beyond
// the end of the file are never sought (a seek past the end would leave a lasting
// failure on the caller's channel).
#include <algorithm>
#include <cstring>

#include "core/mach/mach.h"
#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"

namespace {

constexpr int32_t MIN_HEADER_LENGTH = 269;
constexpr int32_t MIN_RELEASE = 11;
constexpr int32_t RELEASE_SCALE = 256;  // a release stored in the other byte order
constexpr char MAGIC[] = {'K', 'O', 'R', 'A'};
constexpr int32_t MAGIC_BYTES = 6;  // the last two are not checked

constexpr int32_t OFFSET_REPRESENTATION = 28;

struct Field {
  int32_t flag;
  int32_t offset;
};
constexpr Field FIELDS[] = {
    {CFI_PART_REPRESENTATION, OFFSET_REPRESENTATION},
    {CFI_PART_SHORT, 30},
    {CFI_PART_TEXT1, 32},
    {CFI_PART_TEXT2, 166},
    {CFI_PART_DATE, 300},
};

int16_t decode_short(const unsigned char* bytes) {
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

void encode_short(int16_t value, unsigned char* bytes) {
  const auto word = static_cast<uint16_t>(value);
  bytes[0] = static_cast<unsigned char>(word & 0xFF);
  bytes[1] = static_cast<unsigned char>(word >> 8);
}

int16_t swap_bytes(int16_t value) {
  const auto word = static_cast<uint16_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>((word >> 8) | (word << 8)));
}

// Index of the representation that a header's code stands for, or -1.
int32_t representation_of(int16_t code) {
  switch (code) {
    case 0: return MACH_ask_local_machine();
    case 1: return 9;
    case 2: return 2;
    case 4: return 10;
    case 8: return 4;
    case 16: return 7;
    default: return (code >= 64 && code <= 79) ? code - 64 : -1;
  }
}

// The current conversion, put back when the scope ends.
class SavedConversion {
 public:
  SavedConversion() { MACH_get_conversion(&source_, &target_); }
  ~SavedConversion() { MACH_set_conversion(source_, target_); }
  SavedConversion(const SavedConversion&) = delete;
  SavedConversion& operator=(const SavedConversion&) = delete;

 private:
  MACH_representation source_{};
  MACH_representation target_{};
};

// Moves and transfers on the channel, remembering where the caller was.
class Cursor {
 public:
  explicit Cursor(fmFcb* block) : block_(block), remembered_(block->position) {}

  int32_t move(int32_t offset) {
    if (offset > block_->size) return CFI_UNEXPECTED_END;
    return fmSeek(block_, offset);
  }
  int32_t read(int32_t count, void* destination) { return fmRead(block_->channel, count, destination); }
  int32_t write(int32_t count, const void* source) { return fmWrite(block_->channel, count, source); }
  int32_t read_short(int16_t* value) {
    unsigned char bytes[2] = {};
    const int32_t status = read(2, bytes);
    if (status >= 0) *value = decode_short(bytes);
    return status;
  }
  // Back to the caller's position; result: that move's status.
  int32_t restore() { return fmSeek(block_, remembered_); }
  // Back to the caller's position, then the failure.
  int32_t fail(int32_t status) {
    restore();
    return status;
  }

 private:
  fmFcb* block_;
  int32_t remembered_;
};

struct Identification {
  int16_t length = 0;  // as stored, not yet converted
  int32_t release = 0;
  int32_t release_status = 0;
};

// Start of every access: the length, the magic and the release word.
// Result: 0, the move's failure or -150 for another magic.
int32_t identify(Cursor& cursor, Identification* id) {
  const int32_t status = cursor.move(0);
  if (status < 0) return status;
  unsigned char length[2] = {};
  cursor.read(2, length);
  id->length = decode_short(length);
  // A file too short for the magic leaves these bytes cleared, so it is no part file.
  char magic[MAGIC_BYTES] = {};
  cursor.read(MAGIC_BYTES, magic);
  if (std::memcmp(magic, MAGIC, sizeof MAGIC) != 0) return CFI_NOT_A_PART_FILE;
  int16_t release = 0;
  id->release_status = cursor.read_short(&release);
  id->release = release > RELEASE_SCALE - 1 ? release / RELEASE_SCALE : release;
  return 0;
}

int16_t converted(int16_t value) {
  MACH_convert_short(&value);
  return value;
}

// Text lengths come from foreign files: kept within the record's room.
int32_t bounded_text_length(int32_t length) { return std::clamp(length, 0, CFI_HEADER_TEXT_ROOM); }

template <typename Header>
auto& text_of(Header* header, int32_t flag) {
  return flag == CFI_PART_TEXT1 ? header->text1 : header->text2;
}

int32_t read_field(Cursor& cursor, int32_t flag, int32_t representation, udHdr* header) {
  int32_t status = 0;
  switch (flag) {
    case CFI_PART_REPRESENTATION:
      header->representation = representation;
      header->valid_mask |= CFI_VALID_REPRESENTATION;
      break;
    case CFI_PART_SHORT: {
      int16_t value = 0;
      status = cursor.read_short(&value);
      if (status < 0) break;
      header->short_field = converted(value);
      header->valid_mask |= CFI_VALID_SHORT;
      break;
    }
    case CFI_PART_TEXT1:
    case CFI_PART_TEXT2: {
      unsigned char bytes[2 + CFI_HEADER_TEXT_ROOM];
      status = cursor.read(sizeof bytes, bytes);
      if (status < 0) break;
      CFI_text<CFI_HEADER_TEXT_ROOM>& text = text_of(header, flag);
      text.length = bounded_text_length(converted(decode_short(bytes)));
      std::memcpy(text.text, bytes + 2, CFI_HEADER_TEXT_ROOM);
      header->valid_mask |= flag == CFI_PART_TEXT1 ? CFI_VALID_TEXT1 : CFI_VALID_TEXT2;
      break;
    }
    case CFI_PART_DATE: {
      unsigned char bytes[4];
      status = cursor.read(sizeof bytes, bytes);
      if (status < 0) break;
      int16_t date[2] = {decode_short(bytes), decode_short(bytes + 2)};
      MACH_convert_shorts(2, date);
      // Day 0 means no date: the record keeps the one it holds.
      if (date[0] != 0) header->dates[CFI_DATE_CREATION] = CFI_day_time{date[0], date[1]};
      header->valid_mask |= CFI_VALID_DATES;
      break;
    }
    default: break;
  }
  return status;
}

int32_t write_field(Cursor& cursor, int32_t flag, const udHdr* header) {
  switch (flag) {
    case CFI_PART_SHORT: {
      unsigned char bytes[2];
      encode_short(converted(static_cast<int16_t>(header->short_field)), bytes);
      return cursor.write(sizeof bytes, bytes);
    }
    case CFI_PART_TEXT1:
    case CFI_PART_TEXT2: {
      const CFI_text<CFI_HEADER_TEXT_ROOM>& text = text_of(header, flag);
      unsigned char bytes[2 + CFI_HEADER_TEXT_ROOM];
      encode_short(converted(static_cast<int16_t>(bounded_text_length(text.length))), bytes);
      std::memcpy(bytes + 2, text.text, CFI_HEADER_TEXT_ROOM);
      return cursor.write(sizeof bytes, bytes);
    }
    case CFI_PART_DATE: {
      const CFI_day_time& first = header->dates[CFI_DATE_CREATION];
      int16_t date[2] = {static_cast<int16_t>(first.day), static_cast<int16_t>(first.time)};
      MACH_convert_shorts(2, date);
      unsigned char bytes[4];
      encode_short(date[0], bytes);
      encode_short(date[1], bytes + 2);
      return cursor.write(sizeof bytes, bytes);
    }
    default: return 0;
  }
}

// The representation recorded in the header, trying the other byte order when the
// code means nothing as read; -1 when it means nothing either way.
int32_t header_representation(int16_t code) {
  const int32_t as_read = representation_of(code);
  return as_read >= 0 ? as_read : representation_of(swap_bytes(code));
}

}  // namespace

int32_t udModPrtHdr(const int32_t* channel, int32_t flags, int32_t direction, udHdr* header) {
  fmFcb* block = CFI__binary_block(*channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  Cursor cursor(block);
  Identification id;
  int32_t status = identify(cursor, &id);
  if (status < 0) return cursor.fail(status);
  if (id.release < MIN_RELEASE) return cursor.fail(CFI_PRE_V9_FILE);
  status = cursor.move(OFFSET_REPRESENTATION);
  if (status < 0) return cursor.fail(status);
  int16_t code = 0;
  status = cursor.read_short(&code);
  if (status < 0) return cursor.fail(status);
  const int32_t representation = header_representation(code);
  if (representation < 0) return cursor.fail(CFI_NOT_A_PART_FILE);

  const SavedConversion saved;
  const int32_t local = MACH_ask_local_machine();
  MACH_set_conversion(MACH_representations[representation].representation,
                      MACH_representations[local].representation);
  if (converted(id.length) < MIN_HEADER_LENGTH) return cursor.fail(CFI_NOT_A_PART_FILE);
  const bool writing = direction == CFI_PART_WRITE;
  if (writing && (flags & CFI_PART_REPRESENTATION)) return cursor.fail(CFI_INVALID_REQUEST);

  bool last_move_failed = false;
  for (const Field& field : FIELDS) {
    if (!(flags & field.flag)) continue;
    last_move_failed = cursor.move(field.offset) < 0;
    if (last_move_failed) continue;
    status = writing ? write_field(cursor, field.flag, header)
                     : read_field(cursor, field.flag, representation, header);
    if (status < 0) return cursor.fail(status);
  }
  status = cursor.restore();
  if (status < 0) return status;
  return last_move_failed ? CFI_OPERATION_FAILED : 0;
}

int32_t udGetRelNo(const int32_t* channel, int32_t* release) {
  fmFcb* block = CFI__binary_block(*channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  Cursor cursor(block);
  Identification id;
  const int32_t status = identify(cursor, &id);
  if (status < 0) return cursor.fail(status);
  if (id.release_status < 0) return cursor.fail(id.release_status);
  *release = id.release;
  return cursor.restore();
}
