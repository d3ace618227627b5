// Login name and system description for the system log header.
#include "core/error/error_host.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Fills the host description from the password database and uname, cutting each name to its field
// and putting a fallback word where a lookup fails.
constexpr const char* kUnknown = "unknown";

void copy_bounded(char* out, std::size_t size, const char* text) {
  // strncpy leaves no terminator when the text fills the space, so the last byte is set
  // separately.
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

// The effective user's account name, else the login name, else "unknown".
void find_login_name(char* out, std::size_t size) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest; 16384 bytes are used then.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A missing account also returns 0, but with found null. The name points into buffer, so it is
  // copied out before returning.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    copy_bounded(out, size, found->pw_name);
    return;
  }
  if (getlogin_r(out, size) == 0 && out[0] != '\0') return;
  copy_bounded(out, size, kUnknown);
}

}  // namespace

void ERROR__describe_host(ERROR__host_description* host) {
  find_login_name(host->login, sizeof host->login);
  struct utsname names;
  // After a failed uname the fields of names are unset and must not be read.
  bool known = uname(&names) == 0;
  copy_bounded(host->node, sizeof host->node, known ? names.nodename : kUnknown);
  copy_bounded(host->machine, sizeof host->machine, known ? names.machine : kUnknown);
  copy_bounded(host->system, sizeof host->system, known ? names.sysname : kUnknown);
  copy_bounded(host->release, sizeof host->release, known ? names.release : kUnknown);
  copy_bounded(host->version, sizeof host->version, known ? names.version : kUnknown);
}
