// Four-character names of file types (the file-type table) and of data
// representations (the machine description's tags).
#include <cstring>

#include "core/mach/mach.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t NAME_LENGTH = 4;
constexpr int32_t LAST_TYPE = UD_TYPE_COUNT - 1;
// Representation numbers 64..79 stand for 0..15.
constexpr int32_t REPRESENTATION_ALIAS = 64;

bool is_type(int32_t type) { return type >= 0 && type <= LAST_TYPE; }

// Copies exactly four bytes and adds no terminator, so text must have at least four readable
// characters.
void set_name(char* name, const char* text) { std::memcpy(name, text, NAME_LENGTH); }

constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of four decimal digits, or -1 when a character is not one.
int32_t decimal_value(const char* text) {
  int32_t value = 0;
  for (int32_t i = 0; i < NAME_LENGTH; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    // All four places must be digits: "0012" gives 12, while "12  " stops at the first blank with
    // -1.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

void fm1870_(const int32_t* type, char* name) {
  // The order of the tests matters: the range check must precede any table access, and the class
  // test comes before the name test, so a text type gives "TEXT" whatever name its row holds.
  if (*type == 0) {
    set_name(name, "    ");
  } else if (!is_type(*type)) {
    set_name(name, "????");
  } else if (fmtTbl[*type].file_class == UD_CLASS_TEXT) {
    set_name(name, "TEXT");
  } else if (fmtTbl[*type].name[0] == ' ') {
    set_name(name, "KO  ");
  } else {
    set_name(name, fmtTbl[*type].name);
  }
}

void fm1871_(const char* name, int32_t* type) {
  char upper[NAME_LENGTH];
  for (int32_t i = 0; i < NAME_LENGTH; ++i) upper[i] = ascii_upper(name[i]);
  for (int32_t row = 0; row <= LAST_TYPE; ++row) {
    if (std::memcmp(upper, fmtTbl[row].name, NAME_LENGTH) == 0) {
      *type = row;
      return;
    }
  }
  // Reached only when no table name matches, so names win over numbers. A number outside the table
  // and a non-number (-1) both end as type 0, with no separate error.
  const int32_t value = decimal_value(upper);
  *type = is_type(value) ? value : 0;
}

void fm1872_(const int32_t* type, int32_t* file_class) {
  *file_class = is_type(*type) ? fmtTbl[*type].file_class + 1 : 0;
}

void fm1873_(const int32_t* representation, char* name) {
  int32_t index = *representation;
  // For example, 66 becomes 2. A number outside both ranges stays unchanged and fails the check
  // below, which also guards the table access.
  if (index >= REPRESENTATION_ALIAS && index < REPRESENTATION_ALIAS + MACH_REPRESENTATION_COUNT) {
    index -= REPRESENTATION_ALIAS;
  }
  const bool known = index >= 0 && index < MACH_REPRESENTATION_COUNT;
  set_name(name, known ? MACH_representations[index].tag : "????");
  // The terminator is a fifth byte, so the caller's buffer needs room for five.
  name[NAME_LENGTH] = '\0';
}

void fm1874_(const CMSG* name, int32_t* representation, int32_t* status) {
  *representation = 0;
  *status = 0;
  const int32_t length = CMSG_bounded_length(*name);
  // A zero-length comparison would match the first tag, so an empty name is refused before the
  // search.
  if (length == 0) {
    *status = CFI_UNKNOWN_REPRESENTATION;
    return;
  }
  for (int32_t index = 0; index < MACH_REPRESENTATION_COUNT; ++index) {
    const char* tag = MACH_representations[index].tag;
    const auto tag_length = static_cast<int32_t>(std::strlen(tag));
    // Only the shorter length is compared, so an abbreviation or a name with extra trailing
    // characters also matches. Case counts, and the first matching row wins.
    const int32_t compared = length < tag_length ? length : tag_length;
    if (std::memcmp(name->text, tag, static_cast<size_t>(compared)) == 0) {
      *representation = index;
      return;
    }
  }
  *status = CFI_UNKNOWN_REPRESENTATION;
}
