// Block storage manager: the operating-system layer, the pseudo memory limit and
// the one-block cache.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "core/mem/bsm_internal.h"
#include "core/mem/mem_layout.h"

namespace {

void* anonymous_map(size_t size) {
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

bool system_unmap(void* address, size_t size) { return munmap(address, size) == 0; }

// A mapping one huge page longer has a boundary within its first huge page: the parts before
// the boundary and after the block go back at once. Where the system has no huge pages the
// advice is refused and the block is one of small pages.
void* huge_page_map(size_t size) {
  const size_t extra = BSM_HUGE_PAGE;
  char* mapped = static_cast<char*>(anonymous_map(size + extra));
  if (mapped == nullptr) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(mapped);
  char* block = mapped + ((extra - at % extra) % extra);
  if (block != mapped) system_unmap(mapped, static_cast<size_t>(block - mapped));
  system_unmap(block + size, static_cast<size_t>(mapped + extra - block));
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void* system_map(size_t size, bool huge) { return huge ? huge_page_map(size) : anonymous_map(size); }

constexpr BSM_os_layer system_layer = {system_map, system_unmap};
BSM_os_layer os_layer = system_layer;

}  // namespace

BSM_os_layer BSM__set_os_layer(const BSM_os_layer* layer) {
  const BSM_os_layer previous = os_layer;
  os_layer = layer != nullptr ? *layer : system_layer;
  return previous;
}

void* BSM__virtual_alloc(uint32_t size, bool huge, int32_t* status) {
  void* address = size == 0 ? nullptr : os_layer.map(size, huge);
  *status = address != nullptr ? BSM_OK : BSM_OUT_OF_MEMORY;
  return address;
}

int32_t BSM__virtual_free(void* address, uint32_t size) {
  // The storage manager may have poisoned parts of the block; the address range
  // may be mapped again for someone else.
  SM__unpoison(address, size);
  return os_layer.unmap(address, size) ? BSM_OK : BSM_RELEASE_REFUSED;
}

void BSM__drop_cache() {
  if (BSM__global.cache_size == 0) return;
  // A refused release of the cached block is nobody's failure to report: the
  // block belongs to no caller any more.
  BSM__virtual_free(BSM__global.cache_address, BSM__global.cache_size);
  BSM__global.cache_address = nullptr;
  BSM__global.cache_size = 0;
}

namespace {

void* os_alloc(uint32_t size, bool huge, int32_t* status) {
  // The counters are 32-bit: the memory taken must stay within their range even
  // without a limit. Summed in 64 bits so that no request wraps past the cap.
  const BSM_statistics& counts = BSM__global.statistics;
  const uint64_t taken = uint64_t{counts.overhead} + counts.bytes_in_use + size;
  const uint64_t cap = BSM__global.limit != 0 ? BSM__global.limit : uint64_t{UINT32_MAX};
  if (taken > cap || taken > UINT32_MAX) {
    *status = BSM_OUT_OF_MEMORY;
    return nullptr;
  }
  if (BSM__global.cache_size != 0 && BSM__global.cache_size == size) {
    void* address = BSM__global.cache_address;
    BSM__global.cache_address = nullptr;
    BSM__global.cache_size = 0;
    BSM__global.last_zeroed = false;
    SM__unpoison(address, size);
    *status = BSM_OK;
    return address;
  }
  BSM__drop_cache();
  BSM__global.last_zeroed = true;
  return BSM__virtual_alloc(size, huge, status);
}

}  // namespace

void* BSM_os_alloc(uint32_t size, int32_t* status) { return os_alloc(size, false, status); }

void* BSM__os_alloc_huge(uint32_t size, int32_t* status) { return os_alloc(size, true, status); }

bool BSM_ask_last_block_zeroed() { return BSM__global.last_zeroed; }

void* BSM_os_alloc_cleared(uint32_t size, int32_t* status) {
  const bool from_cache = BSM__global.cache_size != 0 && BSM__global.cache_size == size;
  void* address = BSM_os_alloc(size, status);
  // A new mapping is zero-filled already; only the cached block holds old contents.
  if (address != nullptr && from_cache) std::memset(address, 0, size);
  return address;
}

// The result is the status of this block's own release: caching it always
// succeeds, and a refused release of an older cached block is not the caller's.
int32_t BSM_os_free(void* address, uint32_t size) {
  BSM__drop_cache();
  if (size > BSM_CACHE_LIMIT) return BSM__virtual_free(address, size);
  BSM__global.cache_address = address;
  BSM__global.cache_size = size;
  return BSM_OK;
}
