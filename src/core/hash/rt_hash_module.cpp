// Start-up of the run-time hash tables: their storage area, their error texts and
// the process-wide list of tables.

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"
#include "core/mem/sm.h"

namespace {

const ERROR_decode_entry rt_hash_error_texts[] = {
    {RT_HASH_CANNOT_CREATE, "RT_HASH can not create hash table"},
    {RT_HASH_CANNOT_DELETE, "RT_HASH can not delete hash table"},
    {RT_HASH_EXISTING_KEY, "RT_HASH asked to add an existing key"},
    {RT_HASH_MISSING_KEY, "RT_HASH asked about missing key"},
    {RT_HASH_CORRUPT_TABLE, "RT_HASH has a corrupt table"},
    {RT_HASH_VALID_TABLE, "RT_HASH has a valid table"},
    {RT_HASH_KEY_TOO_LONG, "RT_HASH string key is too long"},
    {RT_HASH_NO_COMPARATOR, "RT_HASH table missing comparator"},
    {RT_HASH_NOT_INITIALIZED, "RT_HASH module not initialized"},
    {RT_HASH_NOT_3DVEC, "RT_HASH table does not have 3DVEC keys"},
    {0, nullptr},
};

bool rt_hash_started = false;
// -1 means that no area exists yet; the report over all tables tests for it before asking for
// storage figures.
int32_t rt_hash_area = -1;
RT_HASH_table* rt_hash_tables = nullptr;

}  // namespace

// Later calls do nothing, so the area is created and the decoder registered once. The flag is set
// first, so even a call arriving during this work returns at once.
void RT_HASH_init_module() {
  if (rt_hash_started) return;
  rt_hash_started = true;
  rt_hash_area = SM_create_area(RT_HASH_AREA_NAME, RT_HASH_AREA_CHUNK_SIZE);
  ERROR_register_decoder_fn(RT_HASH_ERROR_BASE, RT_HASH_ERROR_COUNT, ERROR_decode_in_table,
                            rt_hash_error_texts);
}

int32_t RT_HASH__ask_area() { return rt_hash_area; }

// Only forgets the area and the tables; it frees neither. The next RT_HASH_init_module then
// creates an area again.
void RT_HASH__reset_module() {
  rt_hash_started = false;
  rt_hash_area = -1;
  rt_hash_tables = nullptr;
}

bool RT_HASH__is_started() { return rt_hash_started; }

RT_HASH_table* RT_HASH__first_table() { return rt_hash_tables; }

// The table must not be on the list already: linking the head a second time would make it its own
// successor, and walks would not end.
void RT_HASH__link_table(RT_HASH_table* table) {
  table->next_table = rt_hash_tables;
  rt_hash_tables = table;
}

// Walks the links rather than the tables, so removing the head needs no special case. The table
// itself is not freed.
bool RT_HASH__unlink_table(RT_HASH_table* table) {
  for (RT_HASH_table** link = &rt_hash_tables; *link != nullptr; link = &(*link)->next_table) {
    if (*link == table) {
      *link = table->next_table;
      return true;
    }
  }
  return false;
}
