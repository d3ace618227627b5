// Work-file life cycle: the table of entries, names, creating, opening, closing, deleting.
#include <cstring>

#include "core/error/error.h"
#include "services/wf/wf_internal.h"

// Holds the table of work files, indexed by id, and moves its entries through their life cycle.
// Creating claims a free entry and records its layout without any page; the first opening adds a
// page, and each opening rewinds. Closing only drops the open flag, so name and contents remain
// for the next opening, while deleting resets the entry. Lookups by name compare keys made by
// WF__make_name, and the searches here start at id 1, which leaves 0 free to mean not found.
WF__entry WF__table[WF__TABLE_SIZE];

namespace {

bool WF__valid_id(int32_t id) { return id >= 1 && id <= WF_MAX_FILES; }
bool WF__in_use(const WF__entry& entry) { return (entry.flags & WF__IN_USE) != 0; }

}  // namespace

// Short names are padded with zero bytes and a full one has no terminator, hence the bounded
// compares and %.6s. "ABCDEFGH" becomes "ABCDEF"; trailing blanks count, so "AB " and "AB" differ.
WF__name WF__make_name(const char* name, int32_t name_length) {
  WF__name result{};
  const int32_t limit = name_length < WF_NAME_LENGTH ? name_length : WF_NAME_LENGTH;
  for (int32_t i = 0; i < limit && name[i] != '\0'; ++i) result.text[i] = name[i];
  return result;
}

// Only entries in use carry a name: a deleted entry's blanks never match.
int32_t WF__find(const WF__name& name) {
  for (int32_t id = 1; id <= WF_MAX_FILES; ++id) {
    const WF__entry& entry = WF__table[id];
    if (WF__in_use(entry) && std::strncmp(entry.name, name.text, WF_NAME_LENGTH) == 0) return id;
  }
  return 0;
}

// Picks the error for an id that cannot be used. The range test comes first to keep the table
// index valid, and the second error is reached only if ERROR_raise does not return from the first.
void WF__reject_id(int32_t id) {
  if (!WF__valid_id(id) || !WF__in_use(WF__table[id]))
    ERROR_raise(__FILE__, __LINE__, WF_ERROR_INVALID_ID, "Invalid file id %d", id);
  ERROR_raise(__FILE__, __LINE__, WF_ERROR_NOT_OPEN, "File %d is not open", id);
}

void wf_create(const char* name, const int32_t* integers, const int32_t* reals, int32_t name_length) {
  const WF__name key = WF__make_name(name, name_length);
  // Summed in 64 bits so that the range test sees the true length. 3 integers and 2 reals make 7
  // words.
  const int64_t record_length = int64_t{*integers} + 2 * int64_t{*reals};
  if (*integers < 0 || *reals < 0 || record_length > INT32_MAX)
    ERROR_internal(__FILE__, __LINE__, "Invalid record layout for work file %.6s: %d ints, %d reals",
                   key.text, *integers, *reals);
  // Replacing the old file before the search frees its entry, so a full table can still recreate a
  // name. The new file takes the lowest free id, which may differ from the old one.
  if (int32_t old = WF__find(key); old != 0) WF__reset_entry(&WF__table[old]);
  int32_t id = 1;
  while (id <= WF_MAX_FILES && WF__in_use(WF__table[id])) ++id;
  if (id > WF_MAX_FILES)
    ERROR_raise(__FILE__, __LINE__, WF_ERROR_NOT_CREATED, "File not created: %.6s", key.text);

  WF__entry& entry = WF__table[id];
  entry = WF__entry{};
  std::memcpy(entry.name, key.text, WF_NAME_LENGTH);
  entry.integers_per_record = *integers;
  entry.real_words_per_record = 2 * *reals;
  entry.record_length = static_cast<int32_t>(record_length);
  entry.flags = WF__IN_USE;
  // With both counts 0 the file holds variable records.
  if (*integers > 0 || *reals > 0) entry.flags |= WF__FIXED;
}

void wf_open(const char* name, int32_t* id, int32_t name_length) {
  const WF__name key = WF__make_name(name, name_length);
  *id = WF__find(key);
  if (*id == 0) ERROR_raise(__FILE__, __LINE__, WF_ERROR_NOT_OPENED, "File not opened: %.6s", key.text);
  WF__entry* entry = &WF__table[*id];
  if ((entry->flags & WF__OPEN) == 0) {
    entry->flags |= WF__OPEN;
    // A file closed earlier still has its pages and keeps them.
    if (entry->page_count == 0) WF__add_first_page(entry);
  }
  WF__rewind(entry);
}

void wf_create_and_open(const char* name, const int32_t* integers, const int32_t* reals, int32_t* id,
                        int32_t name_length) {
  wf_create(name, integers, reals, name_length);
  wf_open(name, id, name_length);
}

void wf_open_or_create(const char* name, const int32_t* integers, const int32_t* reals, int32_t* id,
                       int32_t* created, int32_t name_length) {
  *created = wf_exists(name, name_length) ? 0 : 1;
  if (*created != 0) wf_create(name, integers, reals, name_length);
  // For an existing file the given layout is ignored and the one it was created with stays.
  wf_open(name, id, name_length);
}

void wf_close(const int32_t* id) {
  // An id out of range is ignored without an error.
  if (*id >= 0 && *id <= WF_MAX_FILES) WF__table[*id].flags &= ~WF__OPEN;
}

// Names are unique among the entries in use, so the entry itself is the file of its name.
void wf_close_and_delete(const int32_t* id) {
  if (WF__valid_id(*id) && WF__in_use(WF__table[*id])) WF__reset_entry(&WF__table[*id]);
}

void wf_delete(const char* name, int32_t name_length) {
  if (int32_t id = WF__find(WF__make_name(name, name_length)); id != 0) WF__reset_entry(&WF__table[id]);
}

void wf_rename(const char* old_name, const char* new_name, int32_t* status, int32_t old_length,
               int32_t new_length) {
  const WF__name new_key = WF__make_name(new_name, new_length);
  const int32_t id = WF__find(WF__make_name(old_name, old_length));
  *status = 1;
  // Renaming a file to its own name also ends here with status 1, since the new name is found.
  if (id == 0 || WF__find(new_key) != 0) return;
  // Only the name changes; id, pages and open state stay, so ids already handed out remain usable.
  std::memcpy(WF__table[id].name, new_key.text, WF_NAME_LENGTH);
  *status = 0;
}

int32_t wf_exists(const char* name, int32_t name_length) {
  return WF__find(WF__make_name(name, name_length)) != 0 ? 1 : 0;
}

// Finds closed files too, so a nonzero id does not mean the file is open.
int32_t wf_find(const char* name, int32_t name_length) {
  return WF__find(WF__make_name(name, name_length));
}
