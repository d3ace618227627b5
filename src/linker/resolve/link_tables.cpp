// The module table and the reference list (work files of the slot file manager) and the
// argument checks between a call and the called module.
#include <cstring>

#include "linker/resolve/link_error.h"
#include "linker/resolve/resolve.h"
#include "services/bytes/bytes.h"

namespace {

// The six words are code block, code word, data block, data word, symbol offset and size.
// LINK_append_module writes them in this order and link_find_module unpacks them by index, so the
// two must change together.
constexpr int32_t LINK__PLACEMENT_WORDS = 6;

// The bounded length, not the stored one, goes into the count word, so it agrees with the number
// of bytes that follow. LINK__read_name relies on this to stop at the start of the next field.
void LINK__write_name(int32_t slot, const CMSG* name) {
  const int32_t one = 1;
  const int32_t length = CMSG_bounded_length(*name);
  fm_ftn_write_words(&slot, &one, &length);
  fm_ftn_write_bytes(&slot, &length, name->text);
}

void LINK__read_name(int32_t slot, CMSG* name) {
  const int32_t one = 1;
  fm_ftn_read_words(&slot, &one, &name->length);
  fm_ftn_read_bytes(&slot, &name->length, name->text);
}

// One write starting at count also covers the pairs, so pairs must lie directly behind count in
// LINK_arguments. Three arguments give 1 + 2 * 3 = 7 words; none gives the count word alone.
void LINK__write_arguments(int32_t slot, const LINK_arguments* arguments) {
  const int32_t words = 1 + 2 * arguments->count;
  fm_ftn_write_words(&slot, &words, &arguments->count);
}

void LINK__read_arguments(int32_t slot, LINK_arguments* arguments) {
  const int32_t one = 1;
  fm_ftn_read_words(&slot, &one, &arguments->count);
  const int32_t words = 2 * arguments->count;
  fm_ftn_read_words(&slot, &words, arguments->pairs);
}

}  // namespace

// Appending and reading share one slot but keep separate positions in link_state, so each call
// sets its own position first and saves it afterwards. references_total is not raised here, yet
// link_next_reference stops at it.
void LINK_append_reference(const CMSG* called, const CMSG* calling, const LINK_arguments* arguments) {
  fm_ftn_set_position(&LINK_REFERENCE_SLOT, &link_state.reference_write);
  LINK__write_name(LINK_REFERENCE_SLOT, called);
  LINK__write_name(LINK_REFERENCE_SLOT, calling);
  LINK__write_arguments(LINK_REFERENCE_SLOT, arguments);
  fm_ftn_ask_position(&LINK_REFERENCE_SLOT, &link_state.reference_write);
}

// Entries come back in the order they were appended. The total is compared afresh on each call, so
// references added between calls are still delivered; at the end the other outputs are left
// untouched.
void link_next_reference(CMSG* called, CMSG* calling, LINK_arguments* arguments, int32_t* end) {
  *end = link_state.references_read >= link_state.references_total ? 1 : 0;
  if (*end != 0) return;
  fm_ftn_set_position(&LINK_REFERENCE_SLOT, &link_state.reference_read);
  LINK__read_name(LINK_REFERENCE_SLOT, called);
  LINK__read_name(LINK_REFERENCE_SLOT, calling);
  LINK__read_arguments(LINK_REFERENCE_SLOT, arguments);
  fm_ftn_ask_position(&LINK_REFERENCE_SLOT, &link_state.reference_read);
  ++link_state.references_read;
}

// module_count is not changed here, and link_find_module looks at no more than that many entries.
void LINK_append_module(const CMSG* name, const LINK_placement* placement,
                        const LINK_arguments* arguments) {
  fm_ftn_set_position(&LINK_MODULE_TABLE_SLOT, &link_state.module_table_end);
  LINK__write_name(LINK_MODULE_TABLE_SLOT, name);
  const int32_t words[LINK__PLACEMENT_WORDS] = {placement->code.block,    placement->code.word,
                                                placement->data.block,    placement->data.word,
                                                placement->symbol_offset, placement->size};
  fm_ftn_write_words(&LINK_MODULE_TABLE_SLOT, &LINK__PLACEMENT_WORDS, words);
  LINK__write_arguments(LINK_MODULE_TABLE_SLOT, arguments);
  fm_ftn_ask_position(&LINK_MODULE_TABLE_SLOT, &link_state.module_table_end);
}

void link_find_module(const CMSG* name, LINK_placement* placement, LINK_arguments* arguments,
                      int32_t* found) {
  *found = 0;
  fm_ftn_set_position(&LINK_MODULE_TABLE_SLOT, &link_state.module_table_start);
  for (int32_t i = 0; i < link_state.module_count; ++i) {
    CMSG stored;
    LINK__read_name(LINK_MODULE_TABLE_SLOT, &stored);
    int32_t words[LINK__PLACEMENT_WORDS];
    fm_ftn_read_words(&LINK_MODULE_TABLE_SLOT, &LINK__PLACEMENT_WORDS, words);
    // Entries vary in length and carry no link to the next one, so the arguments are read even
    // when the name differs: reading them moves the slot to the next entry. After a failed search,
    // arguments therefore holds the last entry's values, while placement is unchanged.
    LINK__read_arguments(LINK_MODULE_TABLE_SLOT, arguments);
    if (mcstr_(name, &stored) == 0) {
      *placement = {{words[0], words[1]}, {words[2], words[3]}, words[4], words[5]};
      *found = 1;
      return;
    }
  }
}

// The order of the four words matters: link_resolve_forward_refs writes them as they stand over
// each waiting reference in the image. With status 1 the address is not filled in.
void link_module_address(const CMSG* name, int32_t address[4], int32_t* status) {
  LINK_placement placement;
  LINK_arguments arguments;
  int32_t found = 0;
  link_find_module(name, &placement, &arguments, &found);
  *status = found != 0 ? 0 : 1;
  if (found == 0) return;
  address[0] = placement.code.block;
  address[1] = placement.code.word;
  address[2] = placement.data.block;
  address[3] = placement.data.word;
}

void link_check_arguments(const LINK_arguments* call, const LINK_arguments* module, const CMSG*,
                          const CMSG*, LINK_check_result* result) {
  std::memset(result, 0, sizeof *result);
  if (call->count != module->count) {
    result->words[0] = LINK_WRONG_COUNT;
    return;
  }
  // Disagreements are packed from words[1] as pairs of argument number, counted from 1, and
  // reason. If only the second of three arguments differs, and only in its second word, the result
  // is 1, 2, LINK_WRONG_DIMENSION. A differing type hides a differing dimension.
  int32_t bad = 0;
  for (int32_t k = 0; k < call->count; ++k) {
    const int32_t* given = call->pairs + 2 * k;
    const int32_t* wanted = module->pairs + 2 * k;
    if (given[0] == wanted[0] && given[1] == wanted[1]) continue;
    result->words[1 + 2 * bad] = k + 1;
    result->words[2 + 2 * bad] = given[0] != wanted[0] ? LINK_WRONG_TYPE : LINK_WRONG_DIMENSION;
    ++bad;
  }
  result->words[0] = bad;
}

void LINK_check_call(const LINK_arguments* call, const LINK_arguments* module, const CMSG* called,
                     const CMSG* calling) {
  LINK_check_result result;
  link_check_arguments(call, module, called, calling, &result);
  if (result.words[0] != 0) LINK_report(called, calling, LINK_ERROR_ARGUMENTS, result.words);
}
