// Matching a name without regard to case in its directory, for names that exist neither
// as written nor in lower case. The directory's names are read once and kept, sorted by
// their case-folded form, while the directory stays unchanged: a list run that asks again
// and again in a large directory reads it once. A directory with more names than a kept
// listing may hold keeps a hash of each folded name instead: a name whose hash is not
// among them has no match, and costs no read; a name whose hash is there is searched for
// once, and its answer kept. The changes this process makes itself (UD__note_names) bring
// what is kept up to date instead of making it stale.
//
// What is kept is used only while the directory has the same device, inode, modification
// time and status-change time (which, unlike the modification time, no one can set back).
// What was read, or brought up to date, within a moment of the directory's last change is
// trusted only until that moment has passed, and then read once more: a change in the same
// tick of the file system's clock would leave the times as they were.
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
// What a kept listing may hold; a larger directory keeps hashes of its names.
constexpr size_t UD__KEPT_NAMES_MAXIMUM = 262144;
constexpr size_t UD__KEPT_BYTES_MAXIMUM = 8u << 20;
// The most names whose hashes are kept; a larger directory is read once per name asked.
constexpr size_t UD__KEPT_HASHES_MAXIMUM = 2u << 20;
// The most answers kept for a directory whose names are not kept.
constexpr size_t UD__KEPT_ANSWERS_MAXIMUM = 1024;
// A directory entry's name, with its zero byte.
constexpr size_t UD__NAME_ROOM = 256;

struct UD__directory_key {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool same_directory(const UD__directory_key& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const UD__directory_key& other) const {
    return same_directory(other) && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The answer for a folded name in a directory whose names are not kept: the matching
// name, or empty for none.
struct UD__answer {
  std::string folded;
  std::string match;
};

// What is known of one directory. With names_kept, its names, each zero-terminated in
// `text`; `order` holds their offsets sorted by folded name, then by the name itself, so
// the first of equal folded names is the first in sorted order. Else, with hashes_kept,
// the sorted hashes of every folded name (one per name), and in any case the answers
// found so far.
struct UD__listing {
  bool kept = false;
  bool settled = false;
  UD__directory_key key;
  std::string dir;
  bool names_kept = false;
  std::string text;
  std::vector<uint32_t> order;
  bool hashes_kept = false;
  std::vector<uint64_t> hashes;
  std::vector<UD__answer> answers;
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

// The kept order: folded name, then the name itself.
bool UD__sorts_before(const char* a, const char* b) {
  const int folded = UD__compare_folded(a, b);
  return folded != 0 ? folded < 0 : std::strcmp(a, b) < 0;
}

std::string UD__folded(const char* name) {
  std::string folded(name);
  for (char& c : folded) c = UD__to_lower(c);
  return folded;
}

// FNV-1a of the folded name.
uint64_t UD__folded_hash(const char* name) {
  uint64_t hash = 14695981039346656037u;
  for (; *name != '\0'; ++name) {
    hash ^= static_cast<unsigned char>(UD__to_lower(*name));
    hash *= 1099511628211u;
  }
  return hash;
}

bool UD__key_of(const char* dir, UD__directory_key* key) {
  struct stat status;
  if (UD__retry([&] { return ::stat(dir, &status); }) != 0) return false;
  *key = {status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
  return true;
}

int64_t UD__nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Both times of the directory a moment past (the status-change time normally follows
// the modification time; a modification time set ahead is waited for as well).
bool UD__settled(const UD__directory_key& key) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t latest = std::max(UD__nanoseconds(key.modified), UD__nanoseconds(key.changed));
  return UD__nanoseconds(now) - latest >= UD__SETTLED_NANOSECONDS;
}

// What is kept may answer for the directory as it is now.
bool UD__trusted(const UD__directory_key& key) {
  return UD__kept.kept && UD__kept.key == key && (UD__kept.settled || !UD__settled(key));
}

const char* UD__last_component(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Equal without regard to case, and first in sorted order among such names.
bool UD__better_match(const char* entry, const char* name, const char* best) {
  return UD__compare_folded(entry, name) == 0 && (best[0] == '\0' || std::strcmp(entry, best) < 0);
}

void UD__sort_names(UD__listing& listing) {
  const char* text = listing.text.data();
  std::sort(listing.order.begin(), listing.order.end(),
            [text](uint32_t a, uint32_t b) { return UD__sorts_before(text + a, text + b); });
}

// The names read so far, too many to keep, become their hashes.
void UD__names_to_hashes(UD__listing& listing) {
  listing.hashes.reserve(listing.order.size());
  for (const uint32_t offset : listing.order)
    listing.hashes.push_back(UD__folded_hash(listing.text.data() + offset));
  listing.text = {};
  listing.order = {};
}

// Reads the directory, matching name against each entry into best; with keep, its names
// (or, when there are too many, their hashes) become what is kept of it. False when the
// directory cannot be listed.
bool UD__search(const char* dir, const UD__directory_key& key, const char* name, char* best, bool keep) {
  posix::DIR* handle = posix::opendir(dir);
  if (handle == nullptr) return false;
  UD__listing fresh;
  fresh.names_kept = keep;
  fresh.hashes_kept = keep;
  while (const char* entry = posix::readdir(handle)) {
    const size_t length = std::strlen(entry) + 1;
    if (length <= UD__NAME_ROOM && UD__better_match(entry, name, best)) std::memcpy(best, entry, length);
    if (fresh.names_kept && (fresh.order.size() >= UD__KEPT_NAMES_MAXIMUM ||
                             fresh.text.size() + length > UD__KEPT_BYTES_MAXIMUM)) {
      fresh.names_kept = false;
      UD__names_to_hashes(fresh);
    }
    if (fresh.names_kept) {
      fresh.order.push_back(static_cast<uint32_t>(fresh.text.size()));
      fresh.text.append(entry, length);
    } else if (fresh.hashes_kept && fresh.hashes.size() >= UD__KEPT_HASHES_MAXIMUM) {
      fresh.hashes_kept = false;
      fresh.hashes = {};
    } else if (fresh.hashes_kept) {
      fresh.hashes.push_back(UD__folded_hash(entry));
    }
  }
  posix::closedir(handle);
  if (!keep) return true;
  fresh.kept = true;
  fresh.settled = UD__settled(key);
  fresh.key = key;
  fresh.dir = dir;
  if (fresh.names_kept) {
    fresh.hashes_kept = false;
    UD__sort_names(fresh);
  } else {
    std::sort(fresh.hashes.begin(), fresh.hashes.end());
  }
  UD__kept = std::move(fresh);
  return true;
}

// The first of the kept names not sorted before name (in the kept order, or, with
// folded_only, by folded name alone).
std::vector<uint32_t>::iterator UD__first_not_before(const char* name, bool folded_only) {
  const char* text = UD__kept.text.data();
  return std::lower_bound(UD__kept.order.begin(), UD__kept.order.end(), name,
                          [text, folded_only](uint32_t entry, const char* wanted) {
                            return folded_only ? UD__compare_folded(text + entry, wanted) < 0
                                               : UD__sorts_before(text + entry, wanted);
                          });
}

// The first kept name that equals name without regard to case, or null.
const char* UD__kept_name_match(const char* name) {
  const auto first = UD__first_not_before(name, true);
  if (first == UD__kept.order.end()) return nullptr;
  const char* entry = UD__kept.text.data() + *first;
  return UD__compare_folded(entry, name) == 0 ? entry : nullptr;
}

bool UD__hash_kept(uint64_t hash) {
  return std::binary_search(UD__kept.hashes.begin(), UD__kept.hashes.end(), hash);
}

UD__answer* UD__kept_answer(const std::string& folded) {
  for (UD__answer& answer : UD__kept.answers) {
    if (answer.folded == folded) return &answer;
  }
  return nullptr;
}

// The match of name in the kept directory dir, read from the directory only when what is
// kept cannot tell; into best.
void UD__kept_match(const char* dir, const UD__directory_key& key, const char* name, char* best) {
  if (UD__kept.names_kept) {
    if (const char* match = UD__kept_name_match(name)) std::strcpy(best, match);
    return;
  }
  if (UD__kept.hashes_kept && !UD__hash_kept(UD__folded_hash(name))) return;
  std::string folded = UD__folded(name);
  if (const UD__answer* answer = UD__kept_answer(folded)) {
    std::strcpy(best, answer->match.c_str());
    return;
  }
  if (!UD__search(dir, key, name, best, false)) return;
  if (UD__kept.answers.size() >= UD__KEPT_ANSWERS_MAXIMUM) UD__kept.answers.clear();
  UD__kept.answers.push_back({std::move(folded), best});
}

// The kept listing after entry (a name of its directory) appeared or went away.
void UD__follow_change(const char* entry, bool present) {
  UD__listing& kept = UD__kept;
  if (kept.names_kept) {
    const auto at = UD__first_not_before(entry, false);
    const bool listed = at != kept.order.end() && std::strcmp(kept.text.data() + *at, entry) == 0;
    const size_t length = std::strlen(entry) + 1;
    if (present && !listed) {
      if (kept.order.size() >= UD__KEPT_NAMES_MAXIMUM ||
          kept.text.size() + length > UD__KEPT_BYTES_MAXIMUM) {
        kept = UD__listing{};
        return;
      }
      const auto offset = static_cast<uint32_t>(kept.text.size());
      kept.text.append(entry, length);
      kept.order.insert(at, offset);
    } else if (!present && listed) {
      kept.order.erase(at);
    }
    return;
  }
  if (kept.hashes_kept) {
    const uint64_t hash = UD__folded_hash(entry);
    const auto at = std::lower_bound(kept.hashes.begin(), kept.hashes.end(), hash);
    if (present) {
      if (kept.hashes.size() >= UD__KEPT_HASHES_MAXIMUM) {
        kept = UD__listing{};
        return;
      }
      kept.hashes.insert(at, hash);
    } else if (at != kept.hashes.end() && *at == hash) {
      kept.hashes.erase(at);
    }
  }
  const std::string folded = UD__folded(entry);
  std::erase_if(kept.answers, [&folded](const UD__answer& answer) { return answer.folded == folded; });
}

bool UD__name_present(const char* path) {
  struct stat status;
  return UD__retry([&] { return ::lstat(path, &status); }) == 0;
}

}  // namespace

bool UD__match_without_case(CMSG* path) {
  char* slash = std::strrchr(path->text, '/');
  char* name = slash ? slash + 1 : path->text;
  // Without a letter no other name equals it without regard to case.
  if (std::none_of(name, name + std::strlen(name),
                   [](char c) { return UD__to_lower(c) != UD__to_upper(c); }))
    return false;
  char dir[L_SPEC + 1];
  UD__directory_key key;
  if (!UD__directory_of(path->text, dir) || !UD__key_of(dir, &key)) return false;
  char best[UD__NAME_ROOM] = "";
  if (UD__trusted(key)) {
    UD__kept_match(dir, key, name, best);
  } else if (!UD__search(dir, key, name, best, true)) {
    return false;
  } else if (!UD__kept.names_kept && UD__kept.kept) {
    UD__kept.answers.push_back({UD__folded(name), best});
  }
  if (best[0] == '\0') return false;
  // Equal without regard to case means equal in length: the name keeps its place.
  std::memcpy(name, best, std::strlen(name));
  return true;
}

UD__change_watch UD__watch_names(const char* first, const char* second) {
  UD__change_watch watch;
  if (!UD__kept.kept) return watch;
  UD__directory_key key;
  if (!UD__key_of(UD__kept.dir.c_str(), &key) || !UD__trusted(key)) return watch;
  for (const char* path : {first, second}) {
    char dir[L_SPEC + 1];
    if (path == nullptr || std::strlen(path) > static_cast<size_t>(L_SPEC) ||
        !UD__directory_of(path, dir))
      continue;
    UD__directory_key of_path;
    if (UD__kept.dir != dir && !(UD__key_of(dir, &of_path) && of_path.same_directory(key))) continue;
    watch.names[watch.count] = path;
    watch.present[watch.count] = UD__name_present(path);
    ++watch.count;
  }
  return watch;
}

void UD__note_names(const UD__change_watch& watch) {
  if (watch.count == 0 || !UD__kept.kept) return;
  for (int i = 0; i < watch.count && UD__kept.kept; ++i) {
    const bool present = UD__name_present(watch.names[i]);
    if (present != watch.present[i]) UD__follow_change(UD__last_component(watch.names[i]), present);
  }
  UD__directory_key key;
  if (!UD__kept.kept || !UD__key_of(UD__kept.dir.c_str(), &key) || !key.same_directory(UD__kept.key)) {
    UD__kept = UD__listing{};
    return;
  }
  // Changed just now: trusted until the change has settled, then read once more.
  if (!(key == UD__kept.key)) {
    UD__kept.key = key;
    UD__kept.settled = false;
  }
}

void UD__forget_case_listing() { UD__kept = UD__listing{}; }
