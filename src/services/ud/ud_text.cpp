// Text lines on OS channels. Lines are read through a buffer the channel owns over its
// descriptor, so that a line the buffer holds is found and copied in one go; lines are
// written through the channel's stream. The stream only ever writes, and it is flushed
// before the descriptor is read or moved, so it always writes at the descriptor's offset;
// bytes read ahead and not yet taken are given back before a write or a position.
//
// A channel on a standard stream shares that stream with the rest of the program: its
// lines come from the stream a byte at a time, and nothing is held back from it.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

// Bytes the channel reads from its file at once.
constexpr int32_t READ_AHEAD_BYTES = 64 * 1024;

bool on_standard_stream(const udFcb* block) {
  return block->stream == stdin || block->stream == stdout || block->stream == stderr;
}

// Lines written since the stream was last flushed reach the file before the descriptor
// is read or moved.
int32_t flush_written(udFcb* block) {
  if (!block->stream_written) return 0;
  block->stream_written = false;
  return std::fflush(block->stream) == 0 ? 0 : udSysErr(-1);
}

// Bytes read ahead and not taken are given back to the file: the descriptor goes back to
// the first of them.
int32_t give_back_read_ahead(udFcb* block) {
  const int32_t untaken = block->ahead_held - block->ahead_taken;
  block->ahead_held = block->ahead_taken = 0;
  if (untaken == 0) return 0;
  return UD__retry([&] { return lseek(block->fd, -off_t{untaken}, SEEK_CUR); }) < 0 ? udSysErr(-1) : 0;
}

// Fills the empty read-ahead buffer (made on the channel's first read): the bytes now
// held, 0 at the end of the file (which stays the end until the channel is moved), or a
// status.
int32_t fill_read_ahead(udFcb* block) {
  if (block->read_ended) return 0;
  if (block->read_ahead == nullptr) {
    block->read_ahead = static_cast<char*>(UD__alloc(READ_AHEAD_BYTES));
    if (block->read_ahead == nullptr) return CFI_OUT_OF_MEMORY;
  }
  ssize_t got = 0;
  if (on_standard_stream(block)) {
    const int c = getc_unlocked(block->stream);
    if (c != EOF) block->read_ahead[0] = static_cast<char>(c);
    got = c != EOF ? 1 : std::ferror(block->stream) ? -1 : 0;
  } else {
    got = UD__retry([&] { return read(block->fd, block->read_ahead, READ_AHEAD_BYTES); });
  }
  if (got < 0) return udSysErr(-1);
  block->ahead_taken = 0;
  block->ahead_held = static_cast<int32_t>(got);
  block->read_ended = got == 0;
  return block->ahead_held;
}

// The common case of UD__read_line: a line that the buffer holds whole, with its line
// feed, and that fits the caller's n bytes, taken in one go: its length, else -1 and
// nothing is taken. The carriage return is looked for where it was read, not where it
// was just copied to.
int32_t whole_line(udFcb* block, int32_t n, char* buffer) {
  const char* start = block->read_ahead + block->ahead_taken;
  const auto searched =
      static_cast<size_t>(std::min<int64_t>(block->ahead_held - block->ahead_taken, int64_t{n} + 1));
  const void* line_feed = searched > 0 ? std::memchr(start, '\n', searched) : nullptr;
  if (line_feed == nullptr) return -1;
  const auto length = static_cast<int32_t>(static_cast<const char*>(line_feed) - start);
  block->ahead_taken += length + 1;
  std::memcpy(buffer, start, static_cast<size_t>(length));
  return length > 0 && start[length - 1] == '\r' ? length - 1 : length;
}

}  // namespace

// One text line: the line feed and a carriage return right before it are not stored,
// and the rest of a line longer than n is passed over without being kept. Zero bytes are
// kept like any other byte, so a reader can tell a file that holds them. A line that runs
// more than UD_LINE_SKIP_MAX bytes past the caller's room is not text (-149), so no read
// of a device or of a file without line ends goes on for ever.
int32_t UD__read_line(udFcb* block, int32_t n, char* buffer) {
  if (const int32_t status = flush_written(block); status < 0) return status;
  if (const int32_t length = whole_line(block, n, buffer); length >= 0) return length;
  const int64_t bound = int64_t{n} + UD_LINE_SKIP_MAX;
  int64_t length = 0;  // of the line so far, the part passed over included
  for (;;) {
    if (block->ahead_taken == block->ahead_held) {
      const int32_t held = fill_read_ahead(block);
      if (held < 0) return held;
      if (held == 0)
        return length == 0 ? CFI_END_OF_FILE : static_cast<int32_t>(std::min<int64_t>(length, n));
    }
    const char* start = block->read_ahead + block->ahead_taken;
    // Up to the byte past the caller's room, then up to the byte past the bound.
    const int64_t limit = (length <= n ? n : bound) + 1;
    const auto searched =
        static_cast<size_t>(std::min<int64_t>(block->ahead_held - block->ahead_taken, limit - length));
    const char* line_feed = static_cast<const char*>(std::memchr(start, '\n', searched));
    const int32_t part = static_cast<int32_t>(line_feed != nullptr ? line_feed - start : searched);
    block->ahead_taken += part + (line_feed != nullptr ? 1 : 0);
    if (length < n)
      std::memcpy(buffer + length, start, static_cast<size_t>(std::min<int64_t>(part, n - length)));
    length += part;
    if (length > bound) return CFI_NOT_TEXT;
    if (line_feed == nullptr) continue;
    if (length > n) return n;
    return static_cast<int32_t>(length > 0 && buffer[length - 1] == '\r' ? length - 1 : length);
  }
}

int32_t UD__write_line(udFcb* block, int32_t n, const char* buffer) {
  if (const int32_t status = give_back_read_ahead(block); status < 0) return status;
  FILE* stream = block->stream;
  block->stream_written = true;
  if (n == -1) {
    if (std::fputs("\f\n", stream) < 0) return udSysErr(-1);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      if (buffer[i] != '\0' && putc(buffer[i], stream) == EOF) return udSysErr(-1);
    }
    if (putc('\n', stream) == EOF) return udSysErr(-1);
  }
  return block->write_through ? flush_written(block) : 0;
}

int32_t UD__text_position(udFcb* block, off_t* offset) {
  if (on_standard_stream(block)) {
    *offset = ftello(block->stream);
  } else {
    if (const int32_t status = flush_written(block); status < 0) return status;
    *offset = UD__retry([&] { return lseek(block->fd, 0, SEEK_CUR); });
    if (*offset >= 0) *offset -= block->ahead_held - block->ahead_taken;
  }
  return *offset < 0 ? udSysErr(-1) : 0;
}

int32_t UD__move_text(udFcb* block, off_t offset) {
  block->read_ended = false;
  if (on_standard_stream(block)) return fseeko(block->stream, offset, SEEK_SET) == 0 ? 0 : udSysErr(-1);
  block->ahead_held = block->ahead_taken = 0;
  if (const int32_t status = flush_written(block); status < 0) return status;
  return UD__retry([&] { return lseek(block->fd, offset, SEEK_SET); }) < 0 ? udSysErr(-1) : 0;
}
