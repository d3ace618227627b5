// The file-name resolver: a name checked, completed from the default directories,
// cleared of "." and "..", case-folded, given or stripped of its type's extension, split
// and merged, under every combination of operations, case options and file types; the
// numbered name services over it; wildcard matching of two names.
//
// Input: two bytes of operations, a byte of case options, a byte of file type, then the
// name, a zero byte and a second name (the merged part, or the name a pattern is matched
// against).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "services/cfi/cfi.h"
#include "services/names/cfi_names.h"
#include "core/cmsg/cmsg_record.h"
#include "services/ud/ud.h"
#include "support/fuzz_support.h"

namespace {

constexpr size_t FUZZ__HEADER_BYTES = 4;
constexpr int32_t FUZZ__OPERATION_BITS = 0x3FF;
constexpr int32_t FUZZ__TYPE_COUNT = 129;          // types 0 to 128
constexpr int32_t FUZZ__UNFOLDED_TYPE_BASE = 500;  // 500 + type: no case folding
constexpr int16_t FUZZ__CASE_OPTIONS[] = {0,
                                          CFI_FLAG_UPPER,
                                          CFI_FLAG_LOWER,
                                          CFI_FLAG_HINAME,
                                          CFI_FLAG_LONAME,
                                          CFI_FLAG_UPPER | CFI_FLAG_LONAME};

CMSG FUZZ__counted(std::string_view text) {
  CMSG counted{};
  counted.length = static_cast<int32_t>(std::min<size_t>(text.size(), L_SPEC));
  std::memcpy(counted.text, text.data(), static_cast<size_t>(counted.length));
  return counted;
}

struct FUZZ__names {
  int32_t operations;
  int32_t type;
  CMSG first;
  CMSG second;
};

void FUZZ__resolve(void* context) {
  const FUZZ__names& n = *static_cast<const FUZZ__names*>(context);
  CMSG output{};
  CMSG second = n.second;
  udSetSpec(&n.first, n.type, n.operations, &output, &second);
  CMSG same = n.first;  // the input may be the output record
  udSetSpec(&same, n.type, n.operations, &same, &second);
  udMatch(&n.first, &n.second);

  int32_t status = 0;
  int32_t file_type = 0;
  CMSG result{};
  CMSG directory{};
  fm1800_(&n.first, &n.type, &status);
  fm1802_(&n.first, &n.type, &status);
  fm1810_(&n.first, &n.type, &file_type, &status);
  fm1820_(&n.first, &n.type, &result, &status);
  fm1830_(&n.first, &n.type, &result, &status);
  fm1831_(&n.first, &n.type, &result, &status);
  fm1840_(&n.first, &n.type, &result, &status);
  fm1850_(&n.first, &n.type, &result, &status);
  fm1860_(&n.first, &n.type, &n.second, &result, &status);
  fm1861_(&n.first, &n.type, &directory, &result, &status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < FUZZ__HEADER_BYTES) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data) + FUZZ__HEADER_BYTES,
                              size - FUZZ__HEADER_BYTES);
  const size_t zero = std::min(text.find('\0'), text.size());
  FUZZ__names names{};
  names.operations = (data[0] | data[1] << 8) & FUZZ__OPERATION_BITS;
  const int32_t type = data[3];
  names.type = type < FUZZ__TYPE_COUNT ? type : FUZZ__UNFOLDED_TYPE_BASE + type - FUZZ__TYPE_COUNT;
  names.first = FUZZ__counted(text.substr(0, zero));
  names.second = FUZZ__counted(text.substr(std::min(zero + 1, text.size())));
  FUZZ_start_input();
  cfiCom.flags = static_cast<int16_t>(
      (cfiCom.flags & ~CFI_FLAG_CASE_BITS) |
      FUZZ__CASE_OPTIONS[data[2] % (sizeof FUZZ__CASE_OPTIONS / sizeof FUZZ__CASE_OPTIONS[0])]);
  if (const int32_t raised = FUZZ_run_catching(FUZZ__resolve, &names)) FUZZ_fail_on_raise(raised);
  FUZZ_end_input();
  return 0;
}
