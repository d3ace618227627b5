// The login name and unique file names: up to 4 characters of the login name, 4
// hexadecimal digits of a per-process seed, 4 base-36 digits of a counter.
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

udLogin udLogname{0, {}};

namespace {

constexpr int32_t LOGIN_PART = 4;
constexpr int32_t COUNTER_WRAP = 36 * 36 * 36 * 36;
// Seconds from 1601-01-01 (the start of file times) to 1970-01-01.
constexpr uint64_t FILE_TIME_EPOCH_OFFSET = 11644473600ULL;

bool seeded = false;
uint32_t seed = 0;
int32_t counter = 0;

}  // namespace

int32_t udInit2() {
  char name[posix::USERNAME_SIZE];
  posix::cuserid(name);
  name[sizeof name - 1] = '\0';
  const size_t n = std::strlen(name);
  std::memcpy(udLogname.text, name, n);
  udLogname.length = static_cast<int32_t>(n);
  return udLogname.length;
}

// The low 32 bits of the time in 100-nanosecond units, shifted right by 4, mixed with
// the process id so that jobs started side by side get different names.
uint32_t udUniqueSeed() {
  if (!seeded) {
    const auto pid = static_cast<uint32_t>(getpid());
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
      const uint64_t file_time =
          (static_cast<uint64_t>(now.tv_sec) + FILE_TIME_EPOCH_OFFSET) * 10000000ULL +
          static_cast<uint64_t>(now.tv_nsec) / 100;
      seed = (static_cast<uint32_t>(file_time) >> 4) ^ pid;
    } else {
      seed = pid;
    }
    seeded = true;
  }
  return seed;
}

void UD__set_unique_state(uint32_t new_seed, int32_t new_counter) {
  seed = new_seed;
  seeded = true;
  counter = new_counter;
}

void UD__reset_unique() {
  seeded = false;
  seed = 0;
  counter = 0;
}

int32_t udUnique(CMSG* out) {
  if (udLogname.length == 0) udInit2();
  CMSG name;
  int32_t n = 0;
  // Characters that cannot stand in a name (user@realm) are left out.
  for (int32_t i = 0; i < udLogname.length && n < LOGIN_PART; ++i) {
    if (UD__is_name_char(static_cast<unsigned char>(udLogname.text[i])))
      name.text[n++] = udLogname.text[i];
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  const uint32_t bits = udUniqueSeed() & 0xFFFF;
  for (int shift = 12; shift >= 0; shift -= 4) name.text[n++] = hex[(bits >> shift) & 0xF];
  if (++counter >= COUNTER_WRAP) counter = 1;
  static constexpr char base36[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char digits[4];
  for (int32_t i = 3, value = counter; i >= 0; --i, value /= 36) digits[i] = base36[value % 36];
  std::memcpy(name.text + n, digits, sizeof digits);
  name.length = n + static_cast<int32_t>(sizeof digits);
  const int32_t status = udSetSpec(&name, 0, UD_OP_STRIP_EXT, out, nullptr);
  if (status < 0) return status;
  if (out->length > UD_NAME_MAX) out->length = UD_NAME_MAX;
  return status;
}
