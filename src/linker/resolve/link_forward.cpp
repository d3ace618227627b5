// Forward references: calls of a module that was not loaded when the calling code was
// read. Each reference holds, until it is patched, the image position of the previous
// reference to the same name; FOREF keeps per name the most recent position and the
// number of references, so the chain can be followed and checked at the end.
#include <algorithm>

#include "linker/resolve/resolve.h"
#include "services/bytes/bytes.h"

namespace {

constexpr int32_t LINK__FIELD_COUNT = 3;  // block, word of the most recent reference; references

// The name up to its first blank.
CMSG LINK__key_of(const CMSG* name) {
  CMSG key;
  const int32_t length = CMSG_bounded_length(*name);
  key.length = static_cast<int32_t>(std::find(name->text, name->text + length, ' ') - name->text);
  std::copy(name->text, name->text + key.length, key.text);
  return key;
}

struct LINK__forward_entry {
  CMSG name;
  wf_pointer fields_at;  // where the fields are stored
  int32_t fields[LINK__FIELD_COUNT];
};

void LINK__read_entry(int32_t id, LINK__forward_entry* entry) {
  const int32_t one = 1;
  wf_read_ints(&id, &one, &entry->name.length);
  wf_read_chars(&id, &entry->name.length, entry->name.text);
  wf_tell(&id, &entry->fields_at);
  wf_read_ints(&id, &LINK__FIELD_COUNT, entry->fields);
}

}  // namespace

void link_add_forward_ref(const CMSG* name, int32_t* count, const int32_t* foref,
                          const FM_position* position, FM_position* link) {
  const CMSG key = LINK__key_of(name);
  wf_rewind(foref);
  for (int32_t i = 0; i < *count; ++i) {
    LINK__forward_entry entry;
    LINK__read_entry(*foref, &entry);
    if (mcstr_(&key, &entry.name) != 0) continue;
    *link = {entry.fields[0], entry.fields[1]};
    const int32_t fields[LINK__FIELD_COUNT] = {position->block, position->word, entry.fields[2] + 1};
    wf_seek(foref, &entry.fields_at);
    wf_write_ints(foref, &LINK__FIELD_COUNT, fields);
    return;
  }
  const int32_t one = 1;
  wf_write_ints(foref, &one, &key.length);
  wf_write_chars(foref, &key.length, key.text);
  const int32_t fields[LINK__FIELD_COUNT] = {position->block, position->word, 1};
  wf_write_ints(foref, &LINK__FIELD_COUNT, fields);
  ++*count;
}

void link_resolve_forward_refs(const int32_t* foref, const int32_t* count, CMSG* name, int32_t* status) {
  *status = LINK_FORWARD_GOOD;
  wf_rewind(foref);
  for (int32_t i = 0; i < *count; ++i) {
    LINK__forward_entry entry;
    LINK__read_entry(*foref, &entry);
    *name = entry.name;
    int32_t address[LINK_EXTERNAL_WORDS];
    int32_t missing = 0;
    link_module_address(&entry.name, address, &missing);
    if (missing != 0) {
      *status = LINK_FORWARD_UNDEFINED;
      return;
    }
    FM_position at{entry.fields[0], entry.fields[1]};
    int32_t left = entry.fields[2];
    const FM_position chain_end{LINK_UNRESOLVED, LINK_UNRESOLVED};
    while (left > 0 && !(at.block == chain_end.block && at.word == chain_end.word)) {
      int32_t reference[LINK_EXTERNAL_WORDS];
      fm_ftn_set_position(&LINK_IMAGE_SLOT, &at);
      fm_ftn_read_words(&LINK_IMAGE_SLOT, &LINK_EXTERNAL_WORDS, reference);
      fm_ftn_set_position(&LINK_IMAGE_SLOT, &at);
      fm_ftn_write_words(&LINK_IMAGE_SLOT, &LINK_EXTERNAL_WORDS, address);
      --left;
      at = {reference[0], reference[1]};
    }
    if (left != 0 || at.block != chain_end.block || at.word != chain_end.word) {
      *status = LINK_FORWARD_CHAIN_BROKEN;
      return;
    }
  }
}
