// Directory listings on OS channels: entries filtered by a wildcard pattern and by
// the file layer's letter-case options, delivered one by one as header records.
#include <cstring>

#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

// Each listing is a channel whose block holds the open directory, its absolute name, the option
// bits in access and a pattern chain. udDirOpn or udDirOp2 fills the block, udDirGet then delivers
// one entry that passes the filters per call, and udClose releases the block's resources through
// UD__close_listing. A sublisting borrows the pattern chain of its parent instead of copying it,
// so the parent has to stay open while the sublisting is read.
constexpr int32_t DIRECTORY_OPERATIONS = UD_OP_ABSOLUTE | UD_OP_EMPTY_OK | UD_OP_TERMINATE;
constexpr int32_t WILD_DIRECTORY_OPERATIONS =
    UD_OP_ABSOLUTE | UD_OP_SPLIT | UD_OP_WILDCARDS | UD_OP_TERMINATE;
constexpr int32_t PATTERN_OPERATIONS = UD_OP_SPLIT | UD_OP_WILDCARDS;
// Names merged here keep their letter case, because a folded name would miss its entry in a
// case-sensitive directory. The result is terminated since opendir takes a C string.
constexpr int32_t SUB_OPERATIONS = UD_OP_MERGE | UD_OP_TERMINATE | UD_OP_NO_FOLD;
constexpr int32_t ENTRY_OPERATIONS = UD_OP_MERGE | UD_OP_NO_FOLD;
constexpr int32_t UNREADABLE_DATE = -2;

udFcb* listing(int32_t channel) {
  udFcb* block = UD__channel(channel);
  return (block != nullptr && block->organisation == UD_ORG_LISTING) ? block : nullptr;
}

// One matching node is enough. An empty chain matches nothing, so udDirGet asks only when the
// block has a pattern.
bool matches_pattern(const udFcb* block, const char* name, size_t length) {
  for (const udPattern* node = block->first_pattern; node != nullptr; node = node->next) {
    const CMSG& p = node->pattern;
    if (udMatchRange(p.text, p.text + p.length, name, name + length)) return true;
  }
  return false;
}

// Opens the block's directory and reports it made absolute; closes the channel on failure.
int32_t open_directory(int32_t channel, udFcb* block, CMSG* fullspec) {
  block->dir = posix::opendir(block->spec.text);
  if (block->dir == nullptr) {
    // The status is taken from errno before udClose runs, as closing may make calls that change
    // errno.
    const int32_t status = udSysErr(-1);
    udClose(channel, 0);
    return status;
  }
  if (fullspec)
    udSetSpec(&block->spec, UD_TYPE_NO_FOLD, UD_OP_ABSOLUTE | UD_OP_EMPTY_OK, fullspec, nullptr);
  return channel;
}

// The letter-case options show only names of their case; final-name options keep
// every directory.
bool passes_case_filter(const udHdr* header, const char* name) {
  const int16_t flags = CFI__letter_case();
  const bool whole = flags & (CFI_FLAG_UPPER | CFI_FLAG_LOWER);
  const bool final_only = flags & (CFI_FLAG_HINAME | CFI_FLAG_LONAME);
  if (!whole && (!final_only || header->type == UD_TYPE_DIRECTORY)) return true;
  bool has_lower = false;
  bool has_upper = false;
  for (const char* c = name; *c != '\0'; ++c) {
    has_lower |= *c >= 'a' && *c <= 'z';
    has_upper |= *c >= 'A' && *c <= 'Z';
  }
  if ((flags & (CFI_FLAG_UPPER | CFI_FLAG_HINAME)) && has_lower) return false;
  if ((flags & (CFI_FLAG_LOWER | CFI_FLAG_LONAME)) && has_upper) return false;
  return true;
}

}  // namespace

int32_t udDirOpn(const CMSG* dirspec, int32_t options, const CMSG* pattern, CMSG* fullspec) {
  const int32_t channel = udAlcChn();
  if (channel < 0) return channel;
  // A late pattern spares directories, so udDirGet must know the type of each entry; a names-only
  // listing would leave that type 0.
  if (options & UD_LIST_LATE_PATTERN) options &= ~UD_LIST_NAMES_ONLY;
  udFcb* block = udFcbTbl[channel];
  udFcbInit(block, UD_ORG_LISTING, options);

  udPattern* node = nullptr;
  if (options & (UD_LIST_PATTERN_ARG | UD_LIST_WILD_DIR)) {
    node = static_cast<udPattern*>(UD__alloc(sizeof(udPattern)));
    if (node == nullptr) {
      udClose(channel, 0);
      return CFI_OUT_OF_MEMORY;
    }
    node->next = nullptr;
    node->pattern.length = 0;
    // Linking the node before anything is parsed lets udClose free it on the failure paths below.
    block->first_pattern = block->last_pattern = node;
  }
  int32_t status = (options & UD_LIST_WILD_DIR)
                       ? udSetSpec(dirspec, 0, WILD_DIRECTORY_OPERATIONS, &block->spec, &node->pattern)
                       : udSetSpec(dirspec, 0, DIRECTORY_OPERATIONS, &block->spec, nullptr);
  // The pattern argument is written to the same node, so it takes the place of a pattern split
  // from dirspec. Its directory part goes to dropped and is not used.
  if (status >= 0 && (options & UD_LIST_PATTERN_ARG)) {
    CMSG dropped;
    status = udSetSpec(pattern, 0, PATTERN_OPERATIONS, &dropped, &node->pattern);
  }
  if (status < 0) {
    udClose(channel, 0);
    return status;
  }
  return open_directory(channel, block, fullspec);
}

int32_t udDirOp2(int32_t channel, const CMSG* subdir, CMSG* fullspec) {
  const udFcb* parent = listing(channel);
  if (parent == nullptr) return CFI_NOT_OPEN;
  const int32_t sub = udAlcChn();
  if (sub < 0) return sub;
  udFcb* block = udFcbTbl[sub];
  // The sublisting inherits the parent's options. UD_LIST_SUB marks the chain as borrowed, so that
  // closing leaves it alone, and makes udDirGet end with UD_LIST_SUB_END.
  udFcbInit(block, UD_ORG_LISTING, parent->access | UD_LIST_SUB);
  block->first_pattern = parent->first_pattern;
  block->last_pattern = parent->last_pattern;
  // udSetSpec takes the name through a non-const pointer, so it works on a copy and the caller's
  // record stays unchanged.
  CMSG name = *subdir;
  const int32_t status = udSetSpec(&parent->spec, 0, SUB_OPERATIONS, &block->spec, &name);
  if (status < 0) {
    udClose(sub, 0);
    return status;
  }
  return open_directory(sub, block, fullspec);
}

int32_t udDirGet(int32_t channel, udHdr* header) {
  udFcb* block = listing(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  const int32_t options = block->access;
  for (;;) {
    const char* name = posix::readdir(block->dir);
    if (name == nullptr) return (options & UD_LIST_SUB) ? UD_LIST_SUB_END : UD_LIST_END;
    const size_t length = std::strlen(name);
    // The length limit keeps the copy into the header's name field within its room. Names with a
    // leading dot are passed over, which also drops "." and "..".
    if (length > static_cast<size_t>(UD_NAME_MAX) || name[0] == '.') continue;
    const bool has_patterns = block->first_pattern != nullptr;
    const bool late = (options & UD_LIST_LATE_PATTERN) != 0;
    // Testing the name first saves a status call for entries that do not match.
    if (!late && has_patterns && !matches_pattern(block, name, length)) continue;

    CMSG entry;
    UD__set_text(&entry, name);
    CMSG full;
    if (udSetSpec(&block->spec, 0, ENTRY_OPERATIONS, &full, &entry) < 0) continue;
    if (options & UD_LIST_NAMES_ONLY) {
      header->type = 0;
      std::memcpy(header->name.text, name, length);
      header->name.length = static_cast<int32_t>(length);
      header->owner.length = 0;
      header->protection.length = 0;
      header->valid_mask = 0;
    } else {
      udDirStat(block->dir, &full, UD_TYPE_DIRECTORY, options, header);
    }
    // The late test waits for the type. With a pattern that matches only a.txt, the directory docs
    // is still delivered and a.log is not.
    if (late && has_patterns && header->type != UD_TYPE_DIRECTORY &&
        !matches_pattern(block, name, length)) {
      continue;
    }
    if (!passes_case_filter(header, name)) continue;
    return 0;
  }
}

int32_t udDirStat(posix::DIR* dir, const CMSG* fullname, int32_t type, int32_t mask, udHdr* header) {
  CMSG path;
  int32_t status =
      udSetSpec(fullname, type, UD_OP_RECOGNISE | UD_OP_TERMINATE | UD_OP_ADD_EXT, &path, nullptr);
  posix::stat info;
  if (status >= 0) {
    // The type recognised from the name comes first; udSetHdr replaces it when the mode says
    // directory.
    header->type = status;
    // No name is passed, only the directory, so this must run before the next readdir moves on.
    if (posix::dirstat(dir, &info) == 0) {
      udSetHdr(&info, mask, header);
      return UD__entry_name(&path, header);
    }
    status = udSysErr(-1);
  }
  // The entry is still delivered, marked as having no status.
  CMSG dir_part;
  CMSG name;
  const int32_t recognised =
      udSetSpec(fullname, type, UD_OP_SPLIT | UD_OP_RECOGNISE | UD_OP_NO_FOLD, &dir_part, &name);
  // A name that cannot be split gives type 0 and an empty name, so the header never shows the
  // previous entry's values there.
  header->type = recognised > 0 ? recognised : 0;
  header->name.length = recognised >= 0 ? name.length : 0;
  if (recognised >= 0) std::memcpy(header->name.text, name.text, static_cast<size_t>(name.length));
  header->valid_mask = 0;
  header->owner.length = 0;
  header->protection.length = 0;
  header->size = 0;
  for (CFI_day_time& date : header->dates) date = CFI_day_time{UNREADABLE_DATE, UNREADABLE_DATE};
  return status;
}

int32_t udDirSpc(int32_t channel, const CMSG* name, CMSG* out) {
  const udFcb* block = listing(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  CMSG entry = *name;
  return udSetSpec(&block->spec, 0, SUB_OPERATIONS, out, &entry);
}

int32_t udDirCls(int32_t channel) { return udClose(channel, 0); }

int32_t UD__close_listing(udFcb* block) {
  int32_t status = 0;
  if (block->dir != nullptr && posix::closedir(block->dir) != 0) status = udSysErr(-1);
  block->dir = nullptr;
  // Only the listing that allocated the chain frees it. The flag is read here before access is
  // cleared below.
  if (!(block->access & UD_LIST_SUB)) {
    for (udPattern* node = block->first_pattern; node != nullptr;) {
      udPattern* next = node->next;
      UD__free(node);
      node = next;
    }
  }
  block->first_pattern = block->last_pattern = nullptr;
  block->access = 0;
  return status;
}
