/*
 * Turns the numbered-file routines, which take arguments by address and answer through a status
 * word, into calls that take values and return one result. The open helpers return that status
 * word, which is the channel when not negative; tests hand it on to read_bytes, position, sticky
 * and close. SetUp clears the environment and the module state before fm1900_ starts the layer,
 * and TearDown clears them again before the base class cleans up.
 */
#include "files_fixture.h"

#include <cstdlib>

#include "services/cfi/cfi_layer.h"
#include "services/proc/proc.h"
#include "services/ud/ud.h"

namespace {

// Variables of the data-format conversion, besides those every file-layer test unsets.
constexpr const char* conversion_variables[] = {"KORA_MACHINE_FORMAT", "KORA_ROOT_DIR"};

}  // namespace

std::string counting_bytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

void FilesTest::SetUp() {
  FileLayerTest::SetUp();
  for (const char* name : conversion_variables) unsetenv(name);
  FM__reset_conversions();
  PROC__reset_module();
  // Started as the programs start it, so names resolve in this test's directory.
  int32_t status = 1;
  // The status begins at 1, so a start that stored no answer would fail the check just as a
  // reported error does.
  fm1900_(&status);
  ASSERT_EQ(status, 0);
}

void FilesTest::TearDown() {
  FM__reset_conversions();
  PROC__reset_module();
  for (const char* name : conversion_variables) unsetenv(name);
  FileLayerTest::TearDown();
}

int32_t FilesTest::open_binary(const std::string& name, int32_t access, int32_t type) {
  const CMSG spec = make_spec(name);
  int32_t status = 0;
  fm1000_(&spec, &access, &type, &status);
  return status;
}

int32_t FilesTest::open_text(const std::string& name, int32_t access) {
  return open_plain(fm1010_, name, access);
}

int32_t FilesTest::open_blocks(const std::string& name, int32_t access) {
  return open_plain(fm1020_, name, access);
}

int32_t FilesTest::open_records(const std::string& name, int32_t access, int32_t record_length) {
  const CMSG spec = make_spec(name);
  const int32_t type = 0;
  int32_t status = 0;
  fm1030_(&spec, &access, &type, &record_length, &status);
  return status;
}

int32_t FilesTest::open_plain(OpenFn open, const std::string& name, int32_t access) {
  const CMSG spec = make_spec(name);
  const int32_t type = 0;
  int32_t status = 0;
  open(&spec, &access, &type, &status);
  return status;
}

std::string FilesTest::read_bytes(int32_t channel, int32_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  int32_t status = 1;
  fm1103_(&channel, &count, bytes.data(), &status);
  EXPECT_EQ(status, 0);
  return bytes;
}

// The channel comes in by value, so the -1 lands in this copy and the caller keeps the old number,
// which may be const.
int32_t FilesTest::close(int32_t channel, int32_t disposition) {
  int32_t status = 1;
  fm1400_(&channel, &disposition, &status);
  EXPECT_EQ(channel, -1);
  return status;
}

int32_t FilesTest::position(int32_t channel) {
  int32_t at = -1;
  int32_t status = 1;
  fm1310a_(&channel, &at, &status);
  EXPECT_EQ(status, 0);
  return at;
}

// The value begins at 1, so a call that stored nothing cannot pass for a cleared status of 0.
int32_t FilesTest::sticky(int32_t channel) {
  const int32_t item = CFI_ITEM_STICKY;
  int32_t value = 1;
  int32_t status = 1;
  fm1440_(&channel, &item, &value, &status);
  EXPECT_EQ(status, 0);
  return value;
}
