// Finishing the image: forward references patched, then the symbol table and the module
// table after the last module's data.
#include "linker/image/image.h"
#include "linker/loader/link_state.h"
#include "linker/resolve/link_error.h"
#include "linker/resolve/resolve.h"

namespace {

// Words in each symbol entry, copied unchanged from the symbol work file to the image.
constexpr int32_t LINK__SYMBOL_ENTRY_WORDS = 9;
// Stands where the next group's count would be. A count of 0 is not the end: it is an empty group
// and is copied as such.
constexpr int32_t LINK__SYMBOLS_END = -1;
// The order is that of the six words read back below: code block and word, data block and word,
// symbol offset, size. The symbol offset is therefore at index 4.
constexpr int32_t LINK__PLACEMENT_WORDS = 6;  // code and data addresses, symbol offset, size
constexpr int32_t LINK__SYMBOL_OFFSET = 4;
constexpr int32_t LINK__TABLE_ADDRESS_WORDS = 6;  // code and data addresses, symbol address

// Moves position past the words it wrote, so calls that pass the same position lay their words end
// to end.
void LINK__put_words(FM_position* position, int32_t n, const int32_t* words) {
  fm_ftn_set_position(&LINK_IMAGE_SLOT, position);
  fm_ftn_write_words(&LINK_IMAGE_SLOT, &n, words);
  link_add_address(&n, position);
}

}  // namespace

// Copies groups of a count and that many entries until the end mark, which is not copied. The mark
// must already be in the work file, as the loop has no other way out. On return position is just
// behind the last group.
void link_write_symbol_table(FM_position* position, const int32_t* symtbl) {
  wf_rewind(symtbl);
  const int32_t one = 1;
  for (;;) {
    int32_t count = 0;
    wf_read_ints(symtbl, &one, &count);
    if (count == LINK__SYMBOLS_END) return;
    LINK__put_words(position, 1, &count);
    for (int32_t i = 0; i < count; ++i) {
      int32_t entry[LINK__SYMBOL_ENTRY_WORDS];
      wf_read_ints(symtbl, &LINK__SYMBOL_ENTRY_WORDS, entry);
      LINK__put_words(position, LINK__SYMBOL_ENTRY_WORDS, entry);
    }
  }
}

// Each entry of the module work file is read, reduced to its name and addresses, and appended to
// the image. symbol_table must be the position where the symbol table starts, since the symbol
// addresses are counted from it.
void link_write_module_table(FM_position* position, const FM_position* symbol_table) {
  LINK__put_words(position, 1, &link_state.module_count);
  FM_position table = link_state.module_table_start;
  const int32_t one = 1;
  for (int32_t i = 0; i < link_state.module_count; ++i) {
    fm_ftn_set_position(&LINK_MODULE_TABLE_SLOT, &table);
    CMSG name;
    fm_ftn_read_words(&LINK_MODULE_TABLE_SLOT, &one, &name.length);
    fm_ftn_read_bytes(&LINK_MODULE_TABLE_SLOT, &name.length, name.text);
    int32_t placement[LINK__PLACEMENT_WORDS];
    fm_ftn_read_words(&LINK_MODULE_TABLE_SLOT, &LINK__PLACEMENT_WORDS, placement);
    int32_t argument_count = 0;
    fm_ftn_read_words(&LINK_MODULE_TABLE_SLOT, &one, &argument_count);
    // An argument is a (type, size) pair of words. The pairs are skipped because the image's table
    // has no place for them, and the position behind them is where the next entry starts.
    const int32_t pair_words = 2 * argument_count;
    fm_ftn_skip_words(&LINK_MODULE_TABLE_SLOT, &pair_words);
    fm_ftn_ask_position(&LINK_MODULE_TABLE_SLOT, &table);

    LINK__put_words(position, 1, &name.length);
    fm_ftn_set_position(&LINK_IMAGE_SLOT, position);
    fm_ftn_write_bytes(&LINK_IMAGE_SLOT, &name.length, name.text);
    // The name takes whole words, rounded up: with four-byte words a name of 9 bytes takes (9 + 3)
    // / 4 = 3 words. The position must advance by that much for the addresses to start on a word.
    const int32_t name_words = (name.length + LINK_WORD_BYTES - 1) / LINK_WORD_BYTES;
    link_add_address(&name_words, position);
    // The placement holds an offset from the start of all symbols. Adding it to a copy of the
    // table's start gives this module's own address and leaves the start unchanged for the next
    // module.
    FM_position symbols = *symbol_table;
    link_add_address(&placement[LINK__SYMBOL_OFFSET], &symbols);
    const int32_t addresses[LINK__TABLE_ADDRESS_WORDS] = {placement[0], placement[1],  placement[2],
                                                          placement[3], symbols.block, symbols.word};
    LINK__put_words(position, LINK__TABLE_ADDRESS_WORDS, addresses);
  }
}

void LINK_finish_image() {
  // The running position is the first word behind the last module's data, so the symbol table
  // starts there.
  link_state.symbol_table = link_state.running.position;
  if (link_state.forward_count > 0) {
    FM_position saved;
    fm_ftn_ask_position(&LINK_IMAGE_SLOT, &saved);
    CMSG name;
    int32_t status = 0;
    link_resolve_forward_refs(&link_state.foref_id, &link_state.forward_count, &name, &status);
    fm_ftn_set_position(&LINK_IMAGE_SLOT, &saved);
    if (status == LINK_FORWARD_UNDEFINED) {
      LINK_report(&link_state.last_called, &link_state.last_calling, LINK_ERROR_UNDEFINED);
    } else if (status == LINK_FORWARD_CHAIN_BROKEN) {
      LINK_report(&link_state.last_called, &link_state.last_calling, LINK_ERROR_CHAINING);
    }
    // With a reference left unresolved neither table is written, and image_size keeps its earlier
    // value.
    if (status != LINK_FORWARD_GOOD) return;
  }
  // From here image_size is the write position: it moves through both tables and ends as the size
  // of the whole image, while symbol_table stays at the start.
  link_state.image_size = link_state.symbol_table;
  const int32_t id = link_state.symtbl_id;
  // The end mark goes behind the last symbols written. It must be there before
  // link_write_symbol_table rewinds the file and reads up to it.
  wf_seek(&id, &link_state.symtbl_end);
  const int32_t one = 1;
  wf_write_ints(&id, &one, &LINK__SYMBOLS_END);
  link_write_symbol_table(&link_state.image_size, &id);
  link_state.module_table = link_state.image_size;
  link_write_module_table(&link_state.image_size, &link_state.symbol_table);
}
