// File work of the child-process routines: the return-string file and the existence
// check. It goes straight to the OS file layer for now; once the numbered opening,
// transfer, existence and deletion routines exist, these helpers are the one place to
// route through them (open access 103 / 101 with file type 80, close, existence, delete).
//
// A return-string file is "spawn_<pid>.tmp" in the temporary directory and holds one
// counted string: its length as 4 little-endian bytes, then its characters.
#include <cstdio>

#include "services/cfi/cfi.h"
#include "services/cmsg/cmsg.h"
#include "services/proc/proc_internal.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"  // the temporary directory, until the OS layer offers it

namespace {

// File type 80 (no extension), without case folding: the temporary directory's name
// must reach the system as it stands.
constexpr int32_t RETURN_FILE_TYPE = UD_TYPE_NO_FOLD + 80;
constexpr int32_t LENGTH_BYTES = 4;
constexpr int32_t KEEP = 0;
constexpr int32_t DISCARD = 1;

int32_t return_file_name(int32_t process_id, CMSG* spec) {
  CMSG dir;
  if (CMSG_convert_c_to_cmsg(UD__temp_directory(), &dir) != 0) return CFI_FILESPEC_TOO_LONG;
  CMSG name;
  name.length = std::snprintf(name.text, sizeof name.text, "spawn_%d.tmp", process_id);
  return udMerge(&dir, RETURN_FILE_TYPE, &name, spec);
}

int32_t open_return_file(int32_t process_id, int32_t access, CMSG* spec) {
  const int32_t status = return_file_name(process_id, spec);
  if (status < 0) return status;
  udHdr header{};
  CMSG full;
  return udOpen(spec, UD_ORG_BINARY * 16 + access, RETURN_FILE_TYPE, &header, &full);
}

// Reads exactly n bytes; false at an early end or a failure.
bool read_exactly(int32_t channel, int32_t n, unsigned char* buffer) {
  for (int32_t done = 0; done < n;) {
    const int32_t count = udRead(channel, n - done, buffer + done);
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

bool read_counted_string(int32_t channel, CMSG* text) {
  unsigned char length_bytes[LENGTH_BYTES];
  if (!read_exactly(channel, LENGTH_BYTES, length_bytes)) return false;
  uint32_t length = 0;
  for (int32_t i = LENGTH_BYTES - 1; i >= 0; --i) length = (length << 8) | length_bytes[i];
  if (length > static_cast<uint32_t>(L_SPEC)) return false;
  if (!read_exactly(channel, static_cast<int32_t>(length),
                    reinterpret_cast<unsigned char*>(text->text))) {
    return false;
  }
  text->length = static_cast<int32_t>(length);
  return true;
}

}  // namespace

// Written beside the old file and put in its place only when the write and the close
// succeed, so a failed write leaves no half string behind.
int32_t PROC__write_return_file(int32_t process_id, const CMSG* text) {
  CMSG spec;
  const int32_t channel = open_return_file(process_id, UD_ACC_REPLACE, &spec);
  if (channel < 0) return channel;
  const int32_t length = CMSG_bounded_length(*text);
  unsigned char bytes[LENGTH_BYTES + L_SPEC];
  for (int32_t i = 0; i < LENGTH_BYTES; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
  for (int32_t i = 0; i < length; ++i)
    bytes[LENGTH_BYTES + i] = static_cast<unsigned char>(text->text[i]);
  const int32_t n = LENGTH_BYTES + length;
  if (udWrite(channel, n, bytes) != n) {
    udClose(channel, DISCARD);
    return PROC_RETURN_NOT_SET;
  }
  return udClose(channel, KEEP) < 0 ? PROC_RETURN_NOT_SET : 0;
}

int32_t PROC__read_return_file(int32_t process_id, CMSG* text) {
  text->length = 0;
  CMSG spec;
  const int32_t channel = open_return_file(process_id, UD_ACC_READ, &spec);
  if (channel == CFI_FILE_NOT_FOUND) return 0;
  if (channel < 0) return PROC_RETURN_NOT_READ;
  const bool read = read_counted_string(channel, text);
  if (!read) text->length = 0;
  udClose(channel, KEEP);
  udDelete(&spec, RETURN_FILE_TYPE);
  return read ? 0 : PROC_RETURN_NOT_READ;
}

int32_t PROC__check_file(const CMSG* name) {
  if (name->length < 0 || name->length > L_SPEC) return CFI_FILESPEC_TOO_LONG;
  const int32_t result = udCheck(name, 0);
  return result == CFI_FILE_NOT_FOUND ? 1 : result;
}
