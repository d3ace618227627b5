// Texts of the file layer's statuses: one table of every status from -1 to -183
// registered with the error module, and the text of a status for callers.
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/error/error.h"
#include "services/cfi/cfi_layer.h"
#include "services/ud/ud.h"

namespace {

// Gives each status from -1 to -183 a text and hands the texts to the error module. Everything is
// built at compile time: own_texts holds the specific wordings, make_generic_texts fills in the
// others, and make_status_table joins them under the numbers CFI_ERROR_BASE + n.
// CFI__init_error_decoder registers that table once, after which fm1930_ can find a text through
// ERROR_decode. The system error status bypasses the table and takes its text from the OS layer.
struct OwnText {
  int32_t status;
  const char* text;
};

// Statuses missing here, such as -8 or -12, get the generic text. Keys are negative, while the
// functions below count with positive n.
constexpr OwnText own_texts[] = {
    {-1, "File not found"},
    {-2, "Open for read access"},
    {-3, "Open for write access"},
    {-4, "File already exists"},
    {-5, "Invalid file name"},
    {-6, "Invalid path name"},
    {-7, "Cannot set current directory"},
    {-9, "No read access"},
    {-10, "No write access"},
    {-11, "No supervisor access"},
    {-13, "Privilege violation"},
    {-14, "File not open"},
    {-15, "Directory not empty"},
    {-16, "File in use"},
    {-20, "Directory not open"},
    {-21, "File is not a directory"},
    {-22, "Too many files open"},
    {-23, "End of file on read"},
    {-29, "Disk I/O system error"},
    {-37, "Invalid string length"},
    {-38, "Invalid file format"},
    {-39, "Already initialized"},
    {-42, "Directory not found"},
    {-44, "Level too deep"},
    {-70, "Stale NFS handle"},
    {-71, "Network timed out"},
    {-96, "Conversion error"},
    {-120, "Disk full"},
    {-121, "Bad parameter"},
    {-122, "Out of memory"},
    {-123, "Invalid request"},
    {-142, "Not initialized"},
    {-143, "Parameter too big"},
    {-149, "Not a text file"},
    {-150, "Not a part file"},
    {-151, "No write access"},
    {-153, "Editor file not initialized."},
    {-157, "Unexpected end of file"},
    {-158, "No more records"},
    {-171, "Filename out of range"},
    {-172, "Filespec out of range"},
    {-174, "Invalid open mode"},
    {-177, "Invalid copy mode"},
    {-178, "Cannot get process id"},
    {-179, "Cannot set return status"},
    {-180, "Cannot get return status"},
    {-181, "Operation failed"},
    {-182, "Illegal format"},
    {-183, "Part file is a pre-V9 file"},
};

// "CFI error: -n" for the statuses without a text of their own.
constexpr int32_t GENERIC_ROOM = 16;
using GenericTexts = std::array<std::array<char, GENERIC_ROOM>, CFI_STATUS_COUNT + 1>;

// Row n belongs to status -n, and row 0 stays empty. The longest text, "CFI error: -183", has 12 +
// 3 characters and with its closing zero fills the 16 bytes exactly; a fourth digit would need
// more room in both text and digits. The zero comes from the initial clearing of the array.
constexpr GenericTexts make_generic_texts() {
  GenericTexts texts{};
  constexpr char head[] = "CFI error: -";
  for (int32_t n = 1; n <= CFI_STATUS_COUNT; ++n) {
    auto& text = texts[static_cast<size_t>(n)];
    size_t at = 0;
    for (; head[at] != '\0'; ++at) text[at] = head[at];
    char digits[4] = {};
    int32_t count = 0;
    // Digits come out last first: 183 is stored as 3, 8, 1 and then copied backwards.
    for (int32_t rest = n; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0) text[at++] = digits[--count];
  }
  return texts;
}

// Needs static storage, since status_table keeps pointers into these rows.
constexpr GenericTexts generic_texts = make_generic_texts();

using StatusTable = std::array<ERROR_decode_entry, CFI_STATUS_COUNT + 1>;

// n must lie between 0 and CFI_STATUS_COUNT, as it indexes the generic texts when no own text
// matches.
constexpr const char* text_of(int32_t n) {
  for (const OwnText& own : own_texts) {
    if (own.status == -n) return own.text;
  }
  return generic_texts[static_cast<size_t>(n)].data();
}

constexpr StatusTable make_status_table() {
  StatusTable table{};
  for (int32_t n = 1; n <= CFI_STATUS_COUNT; ++n) {
    // Status -1 goes to index 0 with number CFI_ERROR_BASE + 1, the same number that fm1930_ gets
    // by subtracting the status.
    table[static_cast<size_t>(n - 1)] = {CFI_ERROR_BASE + n, text_of(n)};
  }
  // The row with the null text closes the table, which is registered without a row count.
  table[CFI_STATUS_COUNT] = {0, nullptr};
  return table;
}

constexpr StatusTable status_table = make_status_table();

// Guards against double registration, as several start routes call CFI__init_error_decoder.
bool decoder_registered = false;

// Cuts the text at L_SPEC characters and stores no closing zero.
void set_text(CMSG* out, const char* text) {
  const size_t length = strnlen(text, L_SPEC);
  std::memcpy(out->text, text, length);
  out->length = static_cast<int32_t>(length);
}

}  // namespace

void CFI__init_error_decoder() {
  if (decoder_registered) return;
  decoder_registered = true;
  ERROR_register_decoder_fn(CFI_ERROR_BASE, CFI_ERROR_RANGE, ERROR_decode_in_table, status_table.data());
}

void CFI__forget_error_decoder() { decoder_registered = false; }

// Success, that is zero or any positive value, gives an empty text. A negative status gives the OS
// layer's text, the registered text or, failing both, a message with the number.
void fm1930_(const int32_t* status, CMSG* text) {
  if (*status >= 0) {
    text->length = 0;
    return;
  }
  if (*status == CFI_SYSTEM_ERROR) {
    udGetErr(text);
    return;
  }
  // In 64 bits: a status near the int32 minimum has a number beyond the int32 range.
  const int64_t number = static_cast<int64_t>(CFI_ERROR_BASE) - *status;
  // The range is tested before the cast, so a number too large for int32 is never looked up under
  // a wrapped value.
  const char* decoded = number <= INT32_MAX ? ERROR_decode(static_cast<int32_t>(number)) : nullptr;
  if (decoded != nullptr) {
    set_text(text, decoded);
    return;
  }
  char unknown[L_SPEC + 1];
  // Shows the error number, not the status: for -200 it would print CFI_ERROR_BASE + 200.
  std::snprintf(unknown, sizeof unknown, "CFI: unknown error code %" PRId64, number);
  set_text(text, unknown);
}
