// Transfers on OS channels by organisation: bytes on descriptors (binary stream and
// blocks), text lines (ud_text.cpp) and records on streams; positions and the current
// position.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

constexpr int PREFIX_DIGITS = 4;

bool is_descriptor(const udFcb* block) {
  return block->organisation == UD_ORG_BINARY || block->organisation == UD_ORG_BLOCKS;
}

bool is_fixed_records(const udFcb* block) {
  return block->organisation == UD_ORG_RECORDS && block->record_length > 0;
}

// End of file, or the stream's error.
int32_t stream_end(FILE* stream) { return std::ferror(stream) ? udSysErr(-1) : CFI_END_OF_FILE; }

// Passes over the rest of a record that did not fit the caller's buffer.
int32_t skip_bytes(FILE* stream, int64_t count) {
  if (count > 0 && fseeko(stream, static_cast<off_t>(count), SEEK_CUR) != 0) return udSysErr(-1);
  return 0;
}

int32_t read_record(udFcb* block, int32_t n, char* buffer) {
  FILE* stream = block->stream;
  // Any record length but a positive one means length-prefixed records, as in writing.
  int64_t length = is_fixed_records(block) ? block->record_length : 0;
  if (length == 0) {
    char digits[PREFIX_DIGITS];
    const size_t got = std::fread(digits, 1, PREFIX_DIGITS, stream);
    if (got == 0) return stream_end(stream);
    if (got < PREFIX_DIGITS) return CFI_BAD_FORMAT;
    for (char digit : digits) {
      if (digit < '0' || digit > '9') return CFI_BAD_FORMAT;
      length = length * 10 + (digit - '0');
    }
    // A record of length 0 is an empty record, not the end of the file.
    if (length == 0) return 0;
  }
  const int32_t wanted = static_cast<int32_t>(length < n ? length : n);
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(wanted), stream);
  if (got == 0 && wanted > 0) return stream_end(stream);
  const int32_t status = skip_bytes(stream, length - wanted);
  return status < 0 ? status : static_cast<int32_t>(got);
}

int32_t write_record(udFcb* block, int32_t n, const char* buffer) {
  FILE* stream = block->stream;
  if (block->record_length > 0) {
    // A short buffer is padded with zero bytes to the fixed length.
    const int32_t length = block->record_length;
    const int32_t given = n < length ? n : length;
    if (std::fwrite(buffer, 1, static_cast<size_t>(given), stream) != static_cast<size_t>(given)) {
      return udSysErr(-1);
    }
    for (int32_t i = given; i < length; ++i) {
      if (putc('\0', stream) == EOF) return udSysErr(-1);
    }
    return 0;
  }
  if (n > UD_RECORD_MAX) return CFI_BAD_PARAMETER;
  char digits[PREFIX_DIGITS + 1];
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(n));
  if (std::fwrite(digits, 1, PREFIX_DIGITS, stream) != PREFIX_DIGITS ||
      std::fwrite(buffer, 1, static_cast<size_t>(n), stream) != static_cast<size_t>(n)) {
    return udSysErr(-1);
  }
  return 0;
}

// Writes all n bytes at the descriptor's offset: n, or a status.
int32_t write_all(int fd, const char* bytes, int32_t n) {
  int32_t written = 0;
  while (written < n) {
    const ssize_t put =
        UD__retry([&] { return write(fd, bytes + written, static_cast<size_t>(n - written)); });
    if (put < 0) return udSysErr(-1);
    written += static_cast<int32_t>(put);
  }
  return written;
}

// What a descriptor channel on a regular file holds back: the layers above hand over a
// few kilobytes at a time, and one system call for each would cost more than the copy.
constexpr int32_t WRITE_BEHIND_BYTES = 64 * 1024;

}  // namespace

// The buffer comes from the heap, where it mostly takes memory that other work has
// given back; without one the channel writes at once.
void UD__hold_writes(udFcb* block) {
  if (is_descriptor(block) && block->access != UD_ACC_READ)
    block->write_behind = static_cast<char*>(UD__alloc(WRITE_BEHIND_BYTES));
}

int32_t UD__write_held(udFcb* block) {
  if (block->held == 0) return 0;
  // Bytes that could not be written are dropped with the failure: whoever is told of
  // it discards the file.
  const int32_t status = write_all(block->fd, block->write_behind, block->held);
  block->held = 0;
  return status < 0 ? status : 0;
}

int32_t udRead(int32_t channel, int32_t n, void* buffer) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->organisation == UD_ORG_LISTING) return CFI_NOT_OPEN;
  if (n < 0) return CFI_BAD_PARAMETER;
  char* bytes = static_cast<char*>(buffer);
  if (is_descriptor(block)) {
    const int32_t held = UD__write_held(block);
    if (held < 0) return held;
    const ssize_t got = UD__retry([&] { return read(block->fd, bytes, static_cast<size_t>(n)); });
    if (got < 0) return udSysErr(-1);
    return got == 0 ? CFI_END_OF_FILE : static_cast<int32_t>(got);
  }
  if (block->organisation == UD_ORG_TEXT) return UD__read_line(block, n, bytes);
  return read_record(block, n, bytes);
}

int32_t udWrite(int32_t channel, int32_t n, const void* buffer) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->organisation == UD_ORG_LISTING) return CFI_NOT_OPEN;
  const char* bytes = static_cast<const char*>(buffer);
  if (block->organisation == UD_ORG_TEXT) return UD__write_line(block, n, bytes);
  if (n < 0) return CFI_BAD_PARAMETER;
  if (block->organisation == UD_ORG_RECORDS) return write_record(block, n, bytes);
  // Held bytes go first, so the file takes every byte at the offset it was written at; a
  // failure of theirs is told here, or by whatever call comes next on the channel.
  if (block->write_behind == nullptr) return write_all(block->fd, bytes, n);
  if (int64_t{block->held} + n > WRITE_BEHIND_BYTES) {
    const int32_t status = UD__write_held(block);
    if (status < 0) return status;
  }
  if (n >= WRITE_BEHIND_BYTES) return write_all(block->fd, bytes, n);
  std::memcpy(block->write_behind + block->held, bytes, static_cast<size_t>(n));
  block->held += n;
  return n;
}

int32_t udWriteThrough(int32_t channel) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->organisation != UD_ORG_TEXT) return CFI_NOT_OPEN;
  // Appending: every line goes to the file's end, so that another run writing to the
  // same file never has its lines written over (each line is one write).
  const int flags = fcntl(block->fd, F_GETFL);
  if (flags < 0 || fcntl(block->fd, F_SETFL, flags | O_APPEND) != 0) return udSysErr(-1);
  block->write_through = true;
  return 0;
}

int32_t udSeek(int32_t channel, int32_t position) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->organisation == UD_ORG_LISTING) return CFI_NOT_OPEN;
  if (position < 0) return CFI_BAD_PARAMETER;
  if (is_descriptor(block)) {
    const int32_t held = UD__write_held(block);
    if (held < 0) return held;
    const off_t target = position - position % UD_BLOCK_SIZE;
    const off_t offset = UD__retry([&] { return lseek(block->fd, target, SEEK_SET); });
    return offset < 0 ? udSysErr(-1) : static_cast<int32_t>(offset);
  }
  int64_t offset = position;
  if (is_fixed_records(block)) offset *= block->record_length;
  if (offset > INT32_MAX) return CFI_PARAMETER_TOO_BIG;
  if (block->organisation == UD_ORG_TEXT) return UD__move_text(block, static_cast<off_t>(offset));
  return fseeko(block->stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : udSysErr(-1);
}

int32_t udSeekByte(int32_t channel, int32_t offset) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->fd < 0) return CFI_NOT_OPEN;
  const int32_t held = UD__write_held(block);
  if (held < 0) return held;
  return UD__retry([&] { return lseek(block->fd, offset, SEEK_SET); }) < 0 ? udSysErr(-1) : 0;
}

int32_t udNote(int32_t channel) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr || block->organisation == UD_ORG_LISTING) return CFI_NOT_OPEN;
  if (is_descriptor(block)) {
    const int32_t held = UD__write_held(block);
    if (held < 0) return held;
  }
  off_t offset = 0;
  if (block->organisation == UD_ORG_TEXT) {
    const int32_t status = UD__text_position(block, &offset);
    if (status < 0) return status;
  } else {
    offset = is_descriptor(block) ? lseek(block->fd, 0, SEEK_CUR) : ftello(block->stream);
    if (offset < 0) return udSysErr(-1);
  }
  if (is_fixed_records(block)) offset /= block->record_length;
  return offset > INT32_MAX ? CFI_PARAMETER_TOO_BIG : static_cast<int32_t>(offset);
}
