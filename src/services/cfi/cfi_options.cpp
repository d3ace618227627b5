// KORA_OPTION tokens: debug routine, letter-case folding of names, name-prefix
// characters and the PURGEKEEP count.
#include <cstdint>
#include <cstring>

#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Turns the tokens of the KORA_OPTION string into changes of cfiCom and of the OS layer's prefix
// characters. CFI__apply_options cuts off one token at a time with udParse, find matches its key
// against the table, and apply carries out the effect. Tokens are handled from left to right, so a
// later DEBUG, PREFIX or PURGEKEEP overrides an earlier one, while the flag options add up.
constexpr int32_t DEBUG_FIRST = 1000;
constexpr int32_t DEBUG_LAST = 2999;

enum class Option { Debug, OsEdit, Prefix, PurgeKeep, Upper, Lower, HiName, LoName };

struct OptionKey {
  const char* key;
  Option option;
};

constexpr OptionKey option_keys[] = {
    {"DEBUG", Option::Debug},         {"OSEDIT", Option::OsEdit}, {"PREFIX", Option::Prefix},
    {"PURGEKEEP", Option::PurgeKeep}, {"UPPER", Option::Upper},   {"LOWER", Option::Lower},
    {"HINAME", Option::HiName},       {"LONAME", Option::LoName},
};

// The value's decimal digits taken as a number, every other character passed over;
// kept within the int16 range of the fields it goes to.
int32_t digits_of(const udToken& token) {
  // "A1B2" gives 12 and a value without digits gives 0. Capping after each digit also keeps the
  // product within int32: at most 32767 * 10 + 9 = 327679.
  int32_t n = 0;
  for (int32_t i = 0; i < token.value_length; ++i) {
    const char c = token.value[i];
    if (c < '0' || c > '9') continue;
    n = n * 10 + (c - '0');
    if (n > INT16_MAX) n = INT16_MAX;
  }
  return n;
}

const OptionKey* find(const udToken& token) {
  for (const OptionKey& entry : option_keys) {
    // Lengths are compared first, so an abbreviation such as "UP" does not match "UPPER", and
    // memcmp stays inside both strings.
    if (static_cast<size_t>(token.key_length) == std::strlen(entry.key) &&
        std::memcmp(token.key, entry.key, static_cast<size_t>(token.key_length)) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

void apply(Option option, const udToken& token) {
  switch (option) {
    case Option::Debug: {
      const int32_t n = digits_of(token);
      // A number outside 1000 to 2999 leaves the earlier debug setting in place.
      if (n >= DEBUG_FIRST && n <= DEBUG_LAST) {
        cfiCom.debug_routine = static_cast<int16_t>(n);
        cfiCom.debug_sub_number = -1;
      }
      break;
    }
    case Option::Prefix:
      // At most two characters count: "AB" sets slot 0 to A and slot 1 to B, "A" leaves slot 1
      // alone, and an empty value changes nothing.
      for (int32_t slot = 0; slot < 2 && slot < token.value_length; ++slot)
        udSetPrefix(token.value[slot], slot);
      break;
    case Option::PurgeKeep: cfiCom.purge_keep = static_cast<int16_t>(digits_of(token)); break;
    case Option::OsEdit: cfiCom.flags |= CFI_FLAG_OSEDIT; break;
    // The four case options only add bits, so UPPER and LOWER together leave both set; fm1921_
    // item 23, in contrast, replaces the old mode.
    case Option::Upper: cfiCom.flags |= CFI_FLAG_UPPER; break;
    case Option::Lower: cfiCom.flags |= CFI_FLAG_LOWER; break;
    case Option::HiName: cfiCom.flags |= CFI_FLAG_HINAME; break;
    case Option::LoName: cfiCom.flags |= CFI_FLAG_LONAME; break;
  }
}

}  // namespace

void CFI__apply_options(CMSG* options) {
  const int32_t length = CMSG_bounded_length(*options);
  int32_t position = 0;
  while (position < length) {
    udToken token{};
    const int32_t before = position;
    udParse(options, &position, &token);
    // A parse that does not move forward ends the loop, which would otherwise never finish.
    if (position <= before) break;
    // Unknown keys are skipped and the tokens after them still count.
    if (const OptionKey* entry = find(token)) apply(entry->option, token);
  }
}
