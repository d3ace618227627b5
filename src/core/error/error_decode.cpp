// The registry of decoders that turn error numbers into texts.
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "core/error/error.h"
#include "core/mem/sm.h"

namespace {

// Texts of the module's own numbers; the signal numbers are this platform's.
const ERROR_decode_entry kOwnTexts[] = {
    {SIGINT, "Interrupt"},
    {SIGILL, "Internal error: illegal instruction"},
    {SIGFPE, "Floating point error"},
    {SIGSEGV, "Internal error: memory access violation"},
    {SIGABRT, "Internal error: abort signal"},
    {ERROR_INTERNAL_NUMBER, "Internal error"},
    {ERROR_USER_ABORT_NUMBER, "User abort"},
    {0, nullptr},
};

struct DecoderRegistry {
  ERROR_decoder_range* ranges = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

DecoderRegistry registry;

bool is_own_number(int32_t number) { return number >= 1 && number <= ERROR_LAST_OWN_NUMBER; }

bool covers(const ERROR_decoder_range& range, int32_t number) {
  return number >= range.base &&
         static_cast<int64_t>(number) < static_cast<int64_t>(range.base) + range.count;
}

// The registry's only allocation: a resize that keeps the contents; a null
// block is a new one and 0 bytes frees the block. The array is persistent
// storage of the storage manager.
void* ERROR__registry_realloc(void* block, std::size_t bytes) {
  if (bytes == 0) {
    SM_free(block);
    return nullptr;
  }
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  return SM_realloc_persistent(block, static_cast<int32_t>(bytes));
}

// Makes room for one more range. The storage manager is started first when a
// module registers its texts before the start-up sequence reached it; its
// start-up registers the manager's own texts, so the array is looked at only
// after that.
void make_room() {
  SM_init_module();
  if (registry.count < registry.capacity) return;
  int32_t capacity = registry.capacity == 0 ? ERROR_DECODER_INITIAL_CAPACITY : registry.capacity * 2;
  void* grown = ERROR__registry_realloc(registry.ranges,
                                        static_cast<std::size_t>(capacity) * sizeof(ERROR_decoder_range));
  if (grown == nullptr) {
    ERROR_collapse(__FILE__, __LINE__, "no memory to register %d error decoders", capacity);
  }
  registry.ranges = static_cast<ERROR_decoder_range*>(grown);
  registry.capacity = capacity;
}

}  // namespace

void ERROR_register_decoder_fn(int32_t base, int32_t count, ERROR_decoder_fn decoder,
                               const ERROR_decode_entry* table) {
  if (count > ERROR_DECODER_BLOCK_SIZE) {
    ERROR_note(__FILE__, __LINE__, "Module has registered %d error numbers, starting at %d", count, base);
  }
  if (registry.count == registry.capacity) make_room();
  registry.ranges[registry.count++] = {base, count, decoder, table};
}

const char* ERROR_decode_in_table(int32_t number, const ERROR_decode_entry* table) {
  if (table == nullptr) return nullptr;
  for (const ERROR_decode_entry* entry = table; entry->number != 0; ++entry) {
    if (entry->number == number) return entry->text;
  }
  return nullptr;
}

const char* ERROR_decode(int32_t number) {
  if (is_own_number(number)) return ERROR_decode_in_table(number, kOwnTexts);
  for (int32_t i = 0; i < registry.count; ++i) {
    const ERROR_decoder_range& range = registry.ranges[i];
    if (!covers(range, number) || range.decoder == nullptr) continue;
    const char* text = range.decoder(number, range.table);
    if (text != nullptr) return text;
  }
  return nullptr;
}

int32_t ERROR_ask_base(int32_t number) {
  if (is_own_number(number)) return 0;
  for (int32_t i = 0; i < registry.count; ++i) {
    if (covers(registry.ranges[i], number)) return registry.ranges[i].base;
  }
  return 0;
}

const ERROR_decoder_range* ERROR__ask_decoder_ranges(int32_t* count, int32_t* capacity) {
  if (count != nullptr) *count = registry.count;
  if (capacity != nullptr) *capacity = registry.capacity;
  return registry.ranges;
}

void ERROR__reset_decoders() {
  ERROR__registry_realloc(registry.ranges, 0);
  registry = DecoderRegistry{};
}
