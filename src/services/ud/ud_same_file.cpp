// Whether two names, each with its file type, stand for one file: the test that keeps
// an output from being written over one of a run's inputs.
#include <sys/stat.h>

#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

constexpr int32_t READ_OPERATIONS = UD_OP_TERMINATE | UD_OP_ADD_EXT;

struct Resolved {
  CMSG path;
  bool exists = false;
};

// The name as a read would find it: with the type's extension, else as given.
bool resolve_as_read(const CMSG* spec, int32_t type, Resolved* out) {
  if (UD__resolve_existing(spec, type, READ_OPERATIONS, &out->path, &out->exists) < 0) return false;
  const int32_t plain = UD__plain_type(type);
  if (out->exists || plain == type) return true;
  Resolved as_given;
  if (UD__resolve_existing(spec, plain, READ_OPERATIONS, &as_given.path, &as_given.exists) >= 0 &&
      as_given.exists) {
    *out = as_given;
  }
  return true;
}

bool same_full_name(const CMSG& a, const CMSG& b) {
  CMSG full_a;
  CMSG full_b;
  if (udSetSpec(&a, UD_TYPE_NO_FOLD, UD_OP_ABSOLUTE | UD_OP_TERMINATE, &full_a, nullptr) < 0 ||
      udSetSpec(&b, UD_TYPE_NO_FOLD, UD_OP_ABSOLUTE | UD_OP_TERMINATE, &full_b, nullptr) < 0) {
    return false;
  }
  return full_a.length == full_b.length &&
         std::memcmp(full_a.text, full_b.text, static_cast<size_t>(full_a.length)) == 0;
}

}  // namespace

bool udSameFile(const CMSG* a, int32_t type_a, const CMSG* b, int32_t type_b) {
  Resolved first;
  Resolved second;
  if (!resolve_as_read(a, type_a, &first) || !resolve_as_read(b, type_b, &second)) return false;
  if (first.exists && second.exists) {
    struct stat status_a {};
    struct stat status_b {};
    // Through links and other spellings: the file itself.
    return stat(first.path.text, &status_a) == 0 && stat(second.path.text, &status_b) == 0 &&
           status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
  }
  return same_full_name(first.path, second.path);
}

bool udFileIdentity(const CMSG* spec, int32_t type, udFileId* id) {
  Resolved found;
  struct stat status {};
  if (!resolve_as_read(spec, type, &found) || !found.exists || stat(found.path.text, &status) != 0)
    return false;
  *id = {status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
  return true;
}
