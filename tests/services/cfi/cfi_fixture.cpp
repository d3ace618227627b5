/*
 * Gives file tests a byte comparison that reports where two strings part, and helpers that open
 * binary files and prepare an ordinary and a protected one.
 */
#include "cfi_fixture.h"

#include <algorithm>

#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the shorter end, so a pure length difference reports the shorter length as offset.
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes against " << expected.size()
         << " expected, first difference at offset " << (mismatch.first - actual.begin());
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
  // Set directly in the open file's block; the write below must still succeed.
  block(protected_)->flags |= CFI_FCB_PROTECTED;
  ASSERT_EQ(fmWrite(protected_, 2, "ok"), 0);
}
