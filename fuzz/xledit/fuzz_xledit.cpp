// The formatted edit: a format of the %-language and the values it formats (integers,
// reals of every bit pattern, dates, times, counted and blank-ended texts), as the
// listing and the messages format values read from files.
//
// Input: the format, a zero byte, then the bytes the values are taken from. A format is
// always the program's own text, which passes the arguments it names: the harness
// works out the arguments a format takes and passes them. Formats that take more than
// FUZZ__MAX_ARGUMENTS or write numbers above FUZZ__MAX_NUMBER (no format of ours comes
// near either) are left out, so every argument and every offset stays in its field.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/cmsg/cmsg_record.h"
#include "services/xledit/xledit.h"
#include "support/fuzz_support.h"

namespace {

constexpr size_t FUZZ__MAX_ARGUMENTS = 16;
constexpr int32_t FUZZ__MAX_NUMBER = 999;
constexpr int32_t FUZZ__MAX_ITEMS = 4096;  // repeat groups included
constexpr size_t FUZZ__VALUE_BYTES = 16;   // taken from the input per argument
// An offset and a length of at most FUZZ__MAX_NUMBER each, a blank and a zero to end texts.
constexpr size_t FUZZ__FIELD_BYTES = 2 * FUZZ__MAX_NUMBER + 2 + 50;

enum class FUZZ__argument { star, value };

// The arguments format takes, in the order the edit takes them: "*" an int32 width or
// precision, a letter with a value its value. A "*" takes the star value given.
class FUZZ__format_reader {
 public:
  FUZZ__format_reader(std::string_view format, int32_t star) : f_(format), star_(star) {}

  bool read(std::vector<FUZZ__argument>* arguments) {
    arguments_ = arguments;
    int32_t repeat_index = -1;
    int32_t repeat_count = 0;
    for (int32_t items = 0; i_ < f_.size(); ++items) {
      if (items == FUZZ__MAX_ITEMS) return false;
      i_ = f_.find('%', i_);
      if (i_ == std::string_view::npos || ++i_ >= f_.size()) return fits();
      for (const char flag : {'-', '#', '0'}) {
        if (i_ < f_.size() && f_[i_] == flag) ++i_;
      }
      const int32_t width = std::max(number(), 0);
      if (i_ < f_.size() && f_[i_] == '.') {
        ++i_;
        number();
      }
      if (!fits() || i_ >= f_.size()) return fits();  // a "*" is taken before the end
      const char letter = static_cast<char>(f_[i_++] & ~0x20);
      if (std::string_view("ACSNIJUHOLFGRDYTW").find(letter) != std::string_view::npos) {
        arguments_->push_back(FUZZ__argument::value);
      } else if (f_[i_ - 1] == '(') {
        repeat_index = static_cast<int32_t>(i_);
        repeat_count = width;
      } else if (f_[i_ - 1] == ')' && --repeat_count > 0 && repeat_index >= 0) {
        i_ = static_cast<size_t>(repeat_index);
      }
      if (!fits()) return false;
    }
    return fits();
  }

 private:
  bool fits() const { return good_ && arguments_->size() <= FUZZ__MAX_ARGUMENTS; }

  int32_t number() {
    if (i_ < f_.size() && f_[i_] == '*') {
      ++i_;
      arguments_->push_back(FUZZ__argument::star);
      return star_;
    }
    int64_t value = 0;
    while (i_ < f_.size() && f_[i_] >= '0' && f_[i_] <= '9')
      value = std::min<int64_t>(value * 10 + (f_[i_++] - '0'), INT32_MAX);
    if (value > FUZZ__MAX_NUMBER) good_ = false;
    return static_cast<int32_t>(value);
  }

  std::string_view f_;
  int32_t star_;
  size_t i_ = 0;
  bool good_ = true;
  std::vector<FUZZ__argument>* arguments_ = nullptr;
};

// Every argument's field, aligned for any type it is read as.
struct alignas(8) FUZZ__field {
  std::array<char, FUZZ__FIELD_BYTES> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = std::min(input.find('\0'), input.size());
  const std::string_view format = input.substr(0, std::min<size_t>(zero, L_SPEC));
  const std::string_view values = input.substr(std::min(zero + 1, input.size()));
  // The star value and the output's starting length come first, then each field's bytes.
  const int32_t star = values.empty() ? 0 : static_cast<int8_t>(values[0]);
  const int32_t start_length = values.size() < 2 ? 0 : static_cast<uint8_t>(values[1]) % (L_SPEC + 1);
  std::vector<FUZZ__argument> kinds;
  if (!FUZZ__format_reader(format, star).read(&kinds)) return -1;

  static std::array<FUZZ__field, FUZZ__MAX_ARGUMENTS> fields;
  std::array<const void*, FUZZ__MAX_ARGUMENTS> arguments{};
  const int32_t star_value = star;
  for (size_t k = 0; k < FUZZ__MAX_ARGUMENTS; ++k) {
    char* bytes = fields[k].bytes.data();
    for (size_t j = 0; j + 2 < FUZZ__FIELD_BYTES; ++j) {
      bytes[j] = values.size() > 2 ? values[2 + (k * FUZZ__VALUE_BYTES + j) % (values.size() - 2)] : '\0';
    }
    bytes[FUZZ__FIELD_BYTES - 2] = ' ';
    bytes[FUZZ__FIELD_BYTES - 1] = '\0';
    arguments[k] = k < kinds.size() && kinds[k] == FUZZ__argument::star
                       ? static_cast<const void*>(&star_value)
                       : bytes;
  }
  CMSG counted_format{};
  counted_format.length = static_cast<int32_t>(format.size());
  std::memcpy(counted_format.text, format.data(), format.size());
  CMSG output{};
  output.length = start_length;
  xledit_(&output, &counted_format, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
          arguments[5], arguments[6], arguments[7], arguments[8], arguments[9], arguments[10],
          arguments[11], arguments[12], arguments[13], arguments[14], arguments[15]);
  return 0;
}
