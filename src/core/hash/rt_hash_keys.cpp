// Keys of the run-time hash tables: sizes, hashes, slots, equality and the text of
// a key in messages and reports.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error/error.h"
#include "core/hash/rt_hash_internal.h"

namespace {

// The fractional part of the golden ratio. Multiples of it, reduced to their fractions, spread
// runs of consecutive integers evenly between 0 and 1.
constexpr double kGoldenFraction = 0.6180339887;
// Keys of three components closer than this (sum of squared differences) are equal.
constexpr double kPointTolerance = 1e-20;

// A string key's characters are weighed by their place in this alphabet; a
// character outside it counts 0.
constexpr char kAlphabet[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-_+=~`{}[]:;,.<>?/";
// Positions run from 0 to 89, below the base 91 that hash_string uses. Reordering the alphabet
// would change the hashes of string keys.
static_assert(sizeof(kAlphabet) - 1 == 90);

// Built at compile time. The array starts as zeros, which covers characters outside the alphabet,
// and the loop bound leaves out the literal's NUL.
constexpr std::array<uint8_t, 256> make_positions() {
  std::array<uint8_t, 256> positions{};
  for (std::size_t i = 0; i + 1 < sizeof(kAlphabet); ++i) {
    positions[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
  return positions;
}
constexpr std::array<uint8_t, 256> kPositions = make_positions();

// Indexed by key type, so the order must match the RT_HASH_KEY_ values. The string entry is the
// largest room a key can need; RT_HASH__stored_key_size gives what one key really takes.
constexpr std::array<int32_t, 7> kKeySizes = {
    RT_HASH_STRING_KEY_ROOM, 4, 12, 24, static_cast<int32_t>(sizeof(void*)), 4, 16};
// Indexed by data type, in the order of the RT_HASH_DATA_ values.
constexpr std::array<int32_t, 5> kDataSizes = {4, 4, 12, 24, static_cast<int32_t>(sizeof(void*))};

double fraction(double x) { return x - std::floor(x); }

// Copies the bytes out instead of casting the pointer, so the key need not be aligned for T.
template <typename T>
T read_as(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Reads each group of five characters as digits in base 91 and adds the groups, wrapping at 32
// bits. "abc" has positions 0, 1 and 2 and gives 0 + 1 * 91 + 2 * 8281 = 16653. Different strings
// may share a hash, such as "" and "a", both 0; RT_HASH__keys_equal tells them apart.
uint32_t hash_string(const unsigned char* key) {
  uint32_t sum = 0;
  uint32_t weight = 1;
  for (std::size_t i = 0; key[i] != '\0'; ++i) {
    if (i % 5 == 0) weight = 1;
    sum += weight * kPositions[key[i]];
    weight *= 91;
  }
  return sum;
}

// The bytes of a key of floating components, as signed bytes.
uint32_t hash_bytes(const unsigned char* key, int32_t size) {
  uint32_t sum = 0;
  uint32_t weight = 1;
  for (int32_t j = 0; j < size; ++j) {
    // The weights 1, 128, 16384 and 2097152 start again every four bytes, so the bytes of a
    // component are weighed alike wherever it stands in the key.
    if (j % 4 == 0) weight = 1;
    // The byte is widened with its sign and then made unsigned, so the product and sum wrap
    // instead of overflowing a signed type. A byte of 0xFF counts as -1 and takes the weight off
    // the sum.
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[j]))) * weight;
    weight <<= 7;
  }
  return sum;
}

// Dividing the k-th tag's fraction by k makes the order of the tags count, so the same four tags
// in another order usually hash differently.
uint32_t hash_four_tags(const unsigned char* key) {
  double sum = 0.0;
  for (int k = 1; k <= 4; ++k) {
    const uint32_t tag = read_as<uint32_t>(key + 4 * (k - 1));
    sum += fraction(tag * kGoldenFraction) / k;
  }
  // The fractions are below 1, so the sum is below 1 + 1/2 + 1/3 + 1/4, about 2.0833. Dividing by
  // 2.084 keeps the quotient under 1, and the scaled value fits in 32 bits.
  return static_cast<uint32_t>(sum / 2.084 * 4294967295.0);
}

}  // namespace

// Integers and tags serve as their own hash; the spreading over slots is left to
// RT_HASH__slot_of_key.
uint32_t RT_HASH__hash_key(const RT_HASH_table* table, const void* key) {
  const auto* bytes = static_cast<const unsigned char*>(key);
  switch (table->key_type) {
    case RT_HASH_KEY_STRING: return hash_string(bytes);
    case RT_HASH_KEY_INTEGER:
    case RT_HASH_KEY_TAG: return read_as<uint32_t>(bytes);
    case RT_HASH_KEY_POINTER:
      // Only the low 32 bits are kept where pointers are wider. Pointers that agree in them share
      // a slot and are told apart by the full comparison.
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(read_as<void*>(bytes)));
    case RT_HASH_KEY_3FLOATS:
    case RT_HASH_KEY_3DVEC: return hash_bytes(bytes, table->key_size);
    case RT_HASH_KEY_4TAGS: return hash_four_tags(bytes);
    default: ERROR_internal(__FILE__, __LINE__, "Bad key type %d", static_cast<int>(table->key_type));
  }
}

namespace {

// Both keys are copied first, since a stored key may be misaligned. Components are widened to
// double before the subtraction.
template <typename Component>
double squared_distance(const void* a, const void* b) {
  Component first[3];
  Component second[3];
  std::memcpy(first, a, sizeof first);
  std::memcpy(second, b, sizeof second);
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = static_cast<double>(first[i]) - static_cast<double>(second[i]);
    sum += d * d;
  }
  return sum;
}

// Keys of three components: by the comparator when there is one.
bool points_equal(const RT_HASH_table* table, const void* stored, const void* key) {
  if (table->comparator != nullptr) {
    RT_HASH__copy aligned;
    // Only the stored key is copied to aligned storage. The caller's key goes to the comparator as
    // it is, so it must already be aligned for its components.
    std::memcpy(aligned.key, stored, static_cast<std::size_t>(table->key_size));
    return table->comparator(aligned.key, key) == 0;
  }
  const double distance = table->key_type == RT_HASH_KEY_3FLOATS ? squared_distance<float>(stored, key)
                                                                 : squared_distance<double>(stored, key);
  // The tolerance applies to the squared distance, so points less than 1e-10 apart are equal. A
  // difference of 1e-11 in one component gives 1e-22 and passes.
  return distance < kPointTolerance;
}

}  // namespace

int32_t RT_HASH__key_size(int32_t key_type) {
  if (key_type < 0 || key_type >= static_cast<int32_t>(kKeySizes.size())) return 0;
  return kKeySizes[static_cast<std::size_t>(key_type)];
}

int32_t RT_HASH__data_size(int32_t data_type) {
  if (data_type < 0 || data_type >= static_cast<int32_t>(kDataSizes.size())) return 0;
  return kDataSizes[static_cast<std::size_t>(data_type)];
}

// The scan is bounded by the key room, so an overlong string is refused without being read to its
// end. Other key types have a fixed size and need no check.
void RT_HASH__check_key(const RT_HASH_table* table, const void* key) {
  if (table->key_type != RT_HASH_KEY_STRING) return;
  const std::size_t length =
      strnlen(static_cast<const char*>(key), static_cast<std::size_t>(RT_HASH_STRING_KEY_ROOM));
  if (length > static_cast<std::size_t>(RT_HASH_MAX_STRING_KEY)) {
    ERROR_raise(__FILE__, __LINE__, RT_HASH_KEY_TOO_LONG,
                "String key \"%.20s...\" is longer than %d characters", static_cast<const char*>(key),
                static_cast<int>(RT_HASH_MAX_STRING_KEY));
  }
}

// A string key takes its length and the NUL, so "abc" takes 4 bytes. The string must be
// terminated, because strlen has no bound.
int32_t RT_HASH__stored_key_size(const RT_HASH_table* table, const void* key) {
  if (table->key_type != RT_HASH_KEY_STRING) return table->key_size;
  return static_cast<int32_t>(std::strlen(static_cast<const char*>(key))) + 1;
}

// Scales the fraction of hash times the golden fraction to the slot count. With 8 slots, hashes 1,
// 2 and 3 give 4.94, 1.89 and 6.83, hence slots 4, 1 and 6. The result depends on n_slots, so a
// changed slot count means placing the entries anew.
int32_t RT_HASH__slot_of_key(const RT_HASH_table* table, const void* key) {
  const uint32_t hash = RT_HASH__hash_key(table, key);
  const auto slot = static_cast<int64_t>(table->n_slots * fraction(hash * kGoldenFraction));
  // The product may round up to the slot count itself.
  return slot < table->n_slots ? static_cast<int32_t>(slot) : table->n_slots - 1;
}

// The comparator has a say only for keys of three components; strings compare by their text and
// the rest byte by byte.
bool RT_HASH__keys_equal(const RT_HASH_table* table, const void* stored, const void* key) {
  switch (table->key_type) {
    case RT_HASH_KEY_STRING:
      return std::strcmp(static_cast<const char*>(stored), static_cast<const char*>(key)) == 0;
    case RT_HASH_KEY_3FLOATS:
    case RT_HASH_KEY_3DVEC: return points_equal(table, stored, key);
    default: return std::memcmp(stored, key, static_cast<std::size_t>(table->key_size)) == 0;
  }
}

// Text that does not fit is cut and still ends in a NUL, as long as size is not 0. For an unknown
// type text is left unwritten, so the result must be tested before it is used.
bool RT_HASH__format_key(int32_t key_type, const void* key, bool unsigned_tags, char* text,
                         std::size_t size) {
  switch (key_type) {
    case RT_HASH_KEY_STRING: std::snprintf(text, size, "%s", static_cast<const char*>(key)); return true;
    case RT_HASH_KEY_INTEGER:
      std::snprintf(text, size, "%d", static_cast<int>(read_as<int32_t>(key)));
      return true;
    case RT_HASH_KEY_3FLOATS: {
      float v[3];
      std::memcpy(v, key, sizeof v);
      std::snprintf(text, size, "(%f,%f,%f)", static_cast<double>(v[0]), static_cast<double>(v[1]),
                    static_cast<double>(v[2]));
      return true;
    }
    case RT_HASH_KEY_3DVEC: {
      double v[3];
      std::memcpy(v, key, sizeof v);
      std::snprintf(text, size, "(%g,%g,%g)", v[0], v[1], v[2]);
      return true;
    }
    case RT_HASH_KEY_POINTER:
      std::snprintf(text, size, "0x" RT_HASH__ADDRESS, reinterpret_cast<uintptr_t>(read_as<void*>(key)));
      return true;
    case RT_HASH_KEY_TAG: {
      const uint32_t tag = read_as<uint32_t>(key);
      // The same 32 bits read both ways: 4294967295 when unsigned, -1 when signed.
      if (unsigned_tags) {
        std::snprintf(text, size, "%u", static_cast<unsigned>(tag));
      } else {
        std::snprintf(text, size, "%d", static_cast<int>(static_cast<int32_t>(tag)));
      }
      return true;
    }
    case RT_HASH_KEY_4TAGS: {
      uint32_t t[4];
      std::memcpy(t, key, sizeof t);
      if (unsigned_tags) {
        std::snprintf(text, size, "(%u,%u,%u,%u)", static_cast<unsigned>(t[0]),
                      static_cast<unsigned>(t[1]), static_cast<unsigned>(t[2]),
                      static_cast<unsigned>(t[3]));
      } else {
        std::snprintf(text, size, "(%d,%d,%d,%d)", static_cast<int>(static_cast<int32_t>(t[0])),
                      static_cast<int>(static_cast<int32_t>(t[1])),
                      static_cast<int>(static_cast<int32_t>(t[2])),
                      static_cast<int>(static_cast<int32_t>(t[3])));
      }
      return true;
    }
    default: return false;
  }
}

// Keys whose text exceeds 511 characters appear cut in the message. Tags are shown unsigned.
void RT_HASH__refuse_key(const RT_HASH_table* table, const void* key, int32_t number,
                         const char* operation, const char* reason) {
  char text[512];
  if (!RT_HASH__format_key(table->key_type, key, true, text, sizeof text)) {
    ERROR_internal(__FILE__, __LINE__, "Invalid key type: %d", static_cast<int>(table->key_type));
  }
  ERROR_raise(__FILE__, __LINE__, number, "Asked to %s for %s %s", operation, reason, text);
}
