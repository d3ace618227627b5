// Matching a name without regard to case in its directory, for names that do not exist
// exactly. The directory's names are read once and kept, sorted by their case-folded
// form, while the directory stays unchanged: a list run that asks again and again in a
// large directory reads it once. A directory too large to keep is searched each time.
//
// A kept listing is used only while the directory has the same device, inode and
// modification time. A listing read within a moment of the directory's last change is not
// kept: a change in the same tick of the file system's clock would leave the time as it
// was.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/posix/posix.h"
#include "services/ud/ud_internal.h"

namespace {

// Longer than the coarsest modification-time granularity of the file systems in use.
constexpr int64_t UD__SETTLED_NANOSECONDS = 2'000'000'000;
// What a kept listing may hold; a larger directory is searched afresh each time.
constexpr size_t UD__KEPT_NAMES_MAXIMUM = 262144;
constexpr size_t UD__KEPT_BYTES_MAXIMUM = 8u << 20;
// A directory entry's name, with its zero byte.
constexpr size_t UD__NAME_ROOM = 256;

struct UD__directory_key {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const UD__directory_key& other) const {
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

// The names of one directory, each zero-terminated in `text`; `order` holds their offsets
// sorted by folded name, then by the name itself, so the first of equal folded names is
// the first in sorted order.
struct UD__listing {
  bool kept = false;
  UD__directory_key key;
  std::string text;
  std::vector<uint32_t> order;
};

UD__listing UD__kept;

int UD__compare_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto fa = static_cast<unsigned char>(UD__to_lower(*a));
    const auto fb = static_cast<unsigned char>(UD__to_lower(*b));
    if (fa != fb) return fa < fb ? -1 : 1;
    if (fa == '\0') return 0;
  }
}

bool UD__key_of(const char* dir, UD__directory_key* key) {
  struct stat status;
  if (UD__retry([&] { return ::stat(dir, &status); }) != 0) return false;
  *key = {status.st_dev, status.st_ino, status.st_mtim};
  return true;
}

int64_t UD__nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool UD__settled(const timespec& modified) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return UD__nanoseconds(now) - UD__nanoseconds(modified) >= UD__SETTLED_NANOSECONDS;
}

// Equal without regard to case, and first in sorted order among such names.
bool UD__better_match(const char* entry, const char* name, const char* best) {
  return UD__compare_folded(entry, name) == 0 && (best[0] == '\0' || std::strcmp(entry, best) < 0);
}

// Reads the directory, matching name against each entry into best, and keeps its names
// when the directory has settled and they stay within bounds (a directory of any size is
// still searched). False when the directory cannot be listed.
bool UD__search_and_keep(const char* dir, const UD__directory_key& key, const char* name, char* best) {
  posix::DIR* handle = posix::opendir(dir);
  if (handle == nullptr) return false;
  UD__listing& listing = UD__kept;
  listing.kept = false;
  listing.text.clear();
  listing.order.clear();
  bool complete = true;
  while (const char* entry = posix::readdir(handle)) {
    const size_t length = std::strlen(entry) + 1;
    if (length <= UD__NAME_ROOM && UD__better_match(entry, name, best)) std::memcpy(best, entry, length);
    complete = complete && listing.order.size() < UD__KEPT_NAMES_MAXIMUM &&
               listing.text.size() + length <= UD__KEPT_BYTES_MAXIMUM;
    if (!complete) continue;
    listing.order.push_back(static_cast<uint32_t>(listing.text.size()));
    listing.text.append(entry, length);
  }
  posix::closedir(handle);
  if (!complete || !UD__settled(key.modified)) return true;
  const char* text = listing.text.data();
  std::sort(listing.order.begin(), listing.order.end(), [text](uint32_t a, uint32_t b) {
    const int folded = UD__compare_folded(text + a, text + b);
    return folded != 0 ? folded < 0 : std::strcmp(text + a, text + b) < 0;
  });
  listing.key = key;
  listing.kept = true;
  return true;
}

// The first name of the kept listing that equals name without regard to case, or null.
const char* UD__kept_match(const char* name) {
  const char* text = UD__kept.text.data();
  const auto first = std::lower_bound(UD__kept.order.begin(), UD__kept.order.end(), name,
                                      [text](uint32_t entry, const char* wanted) {
                                        return UD__compare_folded(text + entry, wanted) < 0;
                                      });
  if (first == UD__kept.order.end() || UD__compare_folded(text + *first, name) != 0) return nullptr;
  return text + *first;
}

}  // namespace

bool UD__match_without_case(CMSG* path) {
  char* slash = std::strrchr(path->text, '/');
  char* name = slash ? slash + 1 : path->text;
  if (*name == '\0') return false;
  char dir[L_SPEC + 1] = ".";
  if (slash == path->text) {
    std::strcpy(dir, "/");
  } else if (slash) {
    const size_t n = static_cast<size_t>(slash - path->text);
    std::memcpy(dir, path->text, n);
    dir[n] = '\0';
  }
  UD__directory_key key;
  if (!UD__key_of(dir, &key)) return false;
  const char* match = nullptr;
  char best[UD__NAME_ROOM] = "";
  if (UD__kept.kept && UD__kept.key == key) {
    match = UD__kept_match(name);
  } else if (UD__search_and_keep(dir, key, name, best) && best[0] != '\0') {
    match = best;
  }
  if (match == nullptr) return false;
  // Equal without regard to case means equal in length: the name keeps its place.
  std::memcpy(name, match, std::strlen(name));
  return true;
}

void UD__forget_case_listing() { UD__kept = UD__listing{}; }
