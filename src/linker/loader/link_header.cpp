// The sections in front of a module's records: header and argument section, CALL table
// and label section.
#include <algorithm>

#include "linker/loader/link_module_file.h"
#include "linker/loader/loader.h"
#include "linker/resolve/resolve.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"

namespace {

constexpr int32_t LINK__FOUR_BLANKS = 0x20202020;

// Reads a count and its (type, size) pairs; false when the count is out of range.
bool LINK__read_argument_list(int32_t channel, int32_t count, LINK_arguments* arguments,
                              int32_t* status) {
  if (count < 0 || count > MODULE_ARGUMENT_MAXIMUM) return false;
  arguments->count = count;
  LINK_read_words(channel, 2 * count, arguments->pairs, status);
  return true;
}

// The sizes place the module and bound its records; each is checked before any memory
// is taken for it. Code words and symbol words come from the module's own records, so
// a section cannot hold more words than the file has bytes; data may be reserved
// without records, up to LINK_DATA_SIZE_LIMIT.
bool LINK__sizes_good(int32_t channel, const LINK_header& header) {
  int32_t file_bytes = 0;
  int32_t status = 0;
  fm1440_(&channel, &CFI_ITEM_SIZE, &file_bytes, &status);
  if (status < 0) return false;
  return header.program_size >= 1 && header.program_size - 1 <= file_bytes && header.symbol_size >= 1 &&
         header.symbol_size - 1 <= file_bytes && header.data_size >= 0 &&
         header.data_size <= LINK_DATA_SIZE_LIMIT;
}

}  // namespace

void link_read_header(const int32_t* channel, LINK_header* header, LINK_arguments* arguments,
                      int32_t* status, int32_t* revision) {
  LINK_read_revision(*channel, revision, status);
  if (*status < 0) return;
  if (*revision <= LINK_OLDEST_REVISION) {
    *status = LINK_HEADER_OLD_REVISION;
    return;
  }
  int32_t words[5];
  LINK_read_words(*channel, 5, words, status);
  if (*status < 0) return;
  *header = {words[0], words[1], words[2], words[3]};
  if (!LINK__sizes_good(*channel, *header) ||
      !LINK__read_argument_list(*channel, words[4], arguments, status)) {
    *status = LINK_HEADER_BAD;
    return;
  }
  if (*status > 0) *status = LINK_HEADER_GOOD;
}

void link_resolve_external(const CMSG* called, const LINK_header* header, const int32_t* i,
                           LINK_external_table* externals) {
  int32_t* entry = externals->entries[*i];
  std::fill(entry, entry + LINK_EXTERNAL_WORDS, LINK_UNRESOLVED);
  if (header->flag != LINK_SUB_PROGRAM) return;
  int32_t address[LINK_EXTERNAL_WORDS];
  int32_t status = 0;
  link_module_address(called, address, &status);
  if (status == 0) std::copy(address, address + LINK_EXTERNAL_WORDS, entry);
}

void link_read_externals(const CMSG* module_name, const int32_t* channel, const LINK_header* header,
                         LINK_external_table* externals, CMSG* names, int32_t* status) {
  externals->count = 0;
  const int32_t count = LINK_read_word(*channel, status);
  if (*status < 0) return;
  *status = LINK_TABLE_GOOD;
  if (count < 0) {
    *status = LINK_TABLE_BAD;
    return;
  }
  if (count > LINK_EXTERNAL_LIMIT) {
    *status = LINK_TABLE_TOO_LONG;
    return;
  }
  link_state.references_total += count;
  for (int32_t i = 0; i < count; ++i) {
    CMSG& called = names[i];
    called.length = LINK_read_word(*channel, status);
    if (*status < 0) return;
    if (called.length < 0 || called.length > MODULE_STRING_LENGTH_MAXIMUM) {
      *status = LINK_TABLE_BAD;
      return;
    }
    LINK_read_text(*channel, called.length, called.text, status);
    if (*status >= 0 && !CFI_is_name_component(&called, MODULE_TYPE_UNIVERSAL)) {
      *status = LINK_TABLE_BAD;
      return;
    }
    int32_t argument_count = LINK__FOUR_BLANKS;
    while (*status >= 0 && argument_count == LINK__FOUR_BLANKS)
      argument_count = LINK_read_word(*channel, status);
    if (*status < 0) return;
    LINK_arguments arguments;
    if (!LINK__read_argument_list(*channel, argument_count, &arguments, status)) {
      *status = LINK_TABLE_BAD;
      return;
    }
    if (*status < 0) return;
    LINK_append_reference(&called, module_name, &arguments);
    link_resolve_external(&called, header, &i, externals);
    externals->count = i + 1;
  }
  *status = LINK_TABLE_GOOD;
}

void link_read_labels(const CMSG*, LINK_label_table* labels, int32_t* status, const int32_t* channel) {
  labels->count = 0;
  const int32_t count = LINK_read_word(*channel, status);
  if (*status < 0) return;
  if (count < 0) {
    *status = LINK_TABLE_BAD;
    return;
  }
  if (count > LINK_LABEL_LIMIT) {
    *status = LINK_TABLE_TOO_LONG;
    return;
  }
  LINK_read_words(*channel, count, labels->offsets + 1, status);
  if (*status < 0) return;
  labels->count = count;
  *status = LINK_TABLE_GOOD;
}
