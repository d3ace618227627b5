// Start-up of the run-time hash tables: their storage area and error texts.

#include "core/error/error.h"
#include "core/hash/rt_hash.h"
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
int32_t rt_hash_area = -1;

}  // namespace

void RT_HASH_init_module() {
  if (rt_hash_started) return;
  rt_hash_started = true;
  rt_hash_area = SM_create_area(RT_HASH_AREA_NAME, RT_HASH_AREA_CHUNK_SIZE);
  ERROR_register_decoder_fn(RT_HASH_ERROR_BASE, RT_HASH_ERROR_COUNT, ERROR_decode_in_table,
                            rt_hash_error_texts);
}

int32_t RT_HASH__ask_area() { return rt_hash_area; }
