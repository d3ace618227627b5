#include "cfi_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "core/mem/sm.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                       << " expected, first difference at offset "
                                       << (mismatch.first - actual.begin());
}

void CfiTest::SetUp() {
  SM_init_module();
  for (const char* name : {"KORA_OPTION", "cwd", "KORA_LIB1", "KORA_LIB2", "KORA_UTIL", "KORA_PRINTER"}) {
    unsetenv(name);
  }
  setenv("KORA_TMP_DIR", dir_.path().c_str(), 1);
  UD__reset_module();
  CFI__reset_module();
}

void CfiTest::TearDown() {
  CFI__reset_module();
  UD__reset_module();
  unsetenv("KORA_TMP_DIR");
}

int32_t CfiTest::open_binary(const std::string& name, int32_t access) {
  const CMSG spec = make_spec(name);
  udHdr header{};
  header.record_length = CFI_DEFAULT_RECORD_LENGTH;
  return fmOpen(&spec, access, 0, UD_ORG_BINARY, &header);
}

void CfiTest::open_ordinary_and_protected() {
  ordinary_ = open_binary("a.new", UD_ACC_NEW);
  protected_ = open_binary("b.new", UD_ACC_NEW);
  ASSERT_GE(ordinary_, 0);
  ASSERT_GE(protected_, 0);
  block(protected_)->flags |= CFI_FCB_PROTECTED;
  ASSERT_EQ(fmWrite(protected_, 2, "ok"), 0);
}
