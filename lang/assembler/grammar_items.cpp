/*
 * Fixed tables tie item codes, result kinds, handlers and machine codes to their source names, and
 * small functions look them up in both directions. A second group packs an item's code and
 * arguments into one 32-bit word and takes it apart again. Both packing and unpacking ask the same
 * predicates which argument layout a code has, so the two stay inverse only while those predicates
 * agree with the forms in the item table. Everything here is constant data or a pure function, so
 * no call order matters.
 */
#include "grammar_items.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace lang {

namespace {

// Each row must sit at the index equal to its code, because item_by_code indexes by position and
// does not compare the code field.
constexpr std::array<ItemName, ITEM_CODE_LAST + 1> ITEMS{{
    {0, "nothing0", ItemForm::none},
    {1, "return", ItemForm::none},
    {2, "numval", ItemForm::none},
    {3, "numaddr", ItemForm::none},
    {4, "numvar", ItemForm::none},
    {5, "entval", ItemForm::none},
    {6, "entaddr", ItemForm::none},
    {7, "entvar", ItemForm::none},
    {8, "strval", ItemForm::none},
    {9, "straddr", ItemForm::none},
    {10, "strvar", ItemForm::none},
    {11, "label", ItemForm::none},
    {12, "empty", ItemForm::none},
    {13, "keyword", ItemForm::entry_code},
    {14, "call", ItemForm::sub_grammar},
    {15, "handler", ItemForm::handler},
    {16, "jump", ItemForm::label},
    {17, "nothing", ItemForm::signed16},
    {18, "optional", ItemForm::label},
    {19, "word", ItemForm::number16},
    {20, "operands", ItemForm::register16},
    {21, "relation", ItemForm::register16},
    {22, "alternatives", ItemForm::register_count},
    {23, "repeat", ItemForm::two_counts},
    {24, "generate", ItemForm::count_kind},
    {25, "add", ItemForm::register_value},
    {26, "subtract", ItemForm::register_value},
    {27, "copy", ItemForm::register_pair},
    {28, "set", ItemForm::register_value},
    {29, "limit", ItemForm::register_value},
    {30, "pack", ItemForm::width_value},
    {31, "numcount", ItemForm::register16},
    {32, "entcount", ItemForm::register16},
    {33, "strcount", ItemForm::register16},
    {34, "append", ItemForm::register16},
    {35, "packreg", ItemForm::width_register},
    {36, "nextis", ItemForm::signed16},
    {37, "emit", ItemForm::vm_code},
    {38, "error", ItemForm::number16},
    {39, "boolean", ItemForm::none},
    {40, "subrange", ItemForm::none},
    {41, "numsection", ItemForm::none},
    {42, "entsection", ItemForm::none},
    {43, "strsection", ItemForm::none},
}};

}  // namespace

// The numbers have gaps (9 is followed by 34), so these rows are found by searching, not by index.
const NamedNumber RESULT_KINDS[] = {
    {0, "none"},        {1, "numeric"},    {2, "entity"},     {3, "string"},      {4, "vector12"},
    {5, "vector3"},     {6, "marker"},     {7, "entityfill"}, {8, "numericfill"}, {9, "stringfill"},
    {34, "edanumeric"}, {35, "edavector"}, {37, "edastring"},
};
const size_t RESULT_KIND_COUNT = std::size(RESULT_KINDS);

const NamedNumber HANDLERS[] = {
    {1, "DO"}, {2, "CALL"}, {3, "RETURN"}, {4, "IFTHEN"}, {5, "ELSE"}, {6, "ENDIF"}, {7, "ELSEIF"},
};
const size_t HANDLER_COUNT = std::size(HANDLERS);

const NamedNumber VM_CODES[] = {{62, "EDAR"}, {64, "PNS"}, {71, "EDARS"}, {72, "EDAWS"}};
const size_t VM_CODE_COUNT = std::size(VM_CODES);

std::optional<ItemName> item_by_mnemonic(std::string_view mnemonic) {
  const auto* found = std::find_if(ITEMS.begin(), ITEMS.end(), [mnemonic](const ItemName& item) {
    return item.mnemonic == mnemonic;
  });
  if (found == ITEMS.end()) return std::nullopt;
  return *found;
}

// Both bounds are tested before the cast to size_t: -1 and 44 give nullopt, 43 gives "strsection".
std::optional<ItemName> item_by_code(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(ITEMS.size())) return std::nullopt;
  return ITEMS[static_cast<size_t>(code)];
}

// Code 13 belongs here although, unlike the other operand classes, it carries an argument;
// takes_no_argument therefore stops at 12.
bool is_operand_class(int32_t code) {
  return (code >= 2 && code <= 13) || (code >= 39 && code <= ITEM_CODE_LAST);
}

bool is_plain_operand_class(int32_t code) { return code >= 2 && code <= 13; }

// n must be the count that belongs to the table, as nothing else bounds the scan.
std::optional<int32_t> number_by_name(std::string_view name, const NamedNumber* table, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].name == name) return table[i].number;
  return std::nullopt;
}

std::string_view name_by_number(int32_t number, const NamedNumber* table, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].number == number) return table[i].name;
  return {};
}

bool takes_no_argument(int32_t code) { return code <= 12 || (code >= 39 && code <= ITEM_CODE_LAST); }

bool takes_two_arguments(int32_t code) { return (code >= 22 && code <= 30) || code == 35; }

// The code fills bits 0-15. With two arguments, a1 goes to bits 16-23 and a2 to bits 24-31:
// "generate" with 2 and 1 gives 0x01020018.
int32_t item_word(int32_t code, int32_t a1, int32_t a2) {
  uint32_t word = static_cast<uint32_t>(code) & 0xFFFFu;
  if (takes_two_arguments(code)) {
    // The masks keep an oversized or negative argument from spilling into its neighbour; higher
    // bits are dropped, so 256 packs as 0.
    word |= (static_cast<uint32_t>(a1) & 0xFFu) << 16 | (static_cast<uint32_t>(a2) & 0xFFu) << 24;
  } else if (!takes_no_argument(code)) {
    word |= (static_cast<uint32_t>(a1) & 0xFFFFu) << 16;
  }
  return static_cast<int32_t>(word);
}

// A single argument comes back unsigned: -1 packed for "nextis" reads as 65535, and a caller
// wanting the signed value must convert it.
ItemFields item_fields(int32_t word) {
  const auto bits = static_cast<uint32_t>(word);
  const auto code = static_cast<int32_t>(bits & 0xFFFFu);
  if (takes_two_arguments(code))
    return {code, static_cast<int32_t>((bits >> 16) & 0xFFu), static_cast<int32_t>(bits >> 24)};
  return {code, static_cast<int32_t>(bits >> 16), 0};
}

}  // namespace lang
