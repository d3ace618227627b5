// Operating-system errors as file-layer statuses, and the text of the last one that
// had no status of its own.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error/error.h"
#include "core/text/text.h"
#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

// Failed system calls become layer statuses here: udSysErr passes non-negative results through and
// maps familiar errno values, while udSetErr saves the rest for udGetErr to put into words, so
// errno must still be untouched when udSysErr is called.
int32_t udSysErr(int32_t value) {
  if (value >= 0) return value;
  const int error = errno;
  switch (error) {
    case ENOENT: return CFI_FILE_NOT_FOUND;
    case ENOMEM: return CFI_OUT_OF_MEMORY;
    case EEXIST: return CFI_FILE_EXISTS;
    case ENOTDIR: return CFI_NOT_A_DIRECTORY;
    case ENOSPC: return CFI_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return CFI_NO_WRITE_ACCESS;
    default: break;
  }
  return udSetErr(error);
}

int32_t udSetErr(int error) {
  CFI__save_system_error(error);
  ERROR_note(__FILE__, __LINE__, "CFI -59 - system error %d", error);
  return CFI_SYSTEM_ERROR;
}

int32_t udGetErr(CMSG* out) {
  const int error = CFI__saved_system_error();
  // The locale is set before strerror, whose wording depends on it. The text is cut to L_SPEC
  // characters and left unterminated.
  TEXT_use_user_locale();
  const char* text = error != 0 ? std::strerror(error) : "unknown error";
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(L_SPEC));
  std::memcpy(out->text, text, n);
  out->length = static_cast<int32_t>(n);
  return 0;
}
