// The grammar items of the definitions file as the source names them: one mnemonic per
// item code, the form of its arguments, and the names of result kinds and statement
// handlers. The assembler and the lister share these tables, so a name reads back as it
// was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lang {

// What follows an item's mnemonic in the source, and how it is packed into the word.
enum class ItemForm {
  none,            // no argument
  number16,        // one 16-bit argument (bits 16-31)
  signed16,        // one 16-bit argument read as signed (look-ahead opcodes)
  label,           // a jump-table slot, written as a label of the grammar
  register16,      // a register R1..R15 in bits 16-31
  entry_code,      // a definitions value: an entry's name or a number
  sub_grammar,     // a sub-grammar number 1..100
  handler,         // a statement handler by name
  vm_code,         // a code word of the machine (EDAR, PNS, EDARS, EDAWS)
  register_value,  // R, then an 8-bit value
  register_count,  // R, then a count (alternatives)
  two_counts,      // low, high (repetition)
  count_kind,      // register count, then a result kind (generate)
  register_pair,   // R, then a second register (copy)
  width_value,     // a pack width, then a value
  width_register,  // a pack width, then a register
};

struct ItemName {
  int32_t code;
  std::string_view mnemonic;
  ItemForm form;
};

inline constexpr int32_t ITEM_CODE_LAST = 43;

// Item codes with a role in the checks.
inline constexpr int32_t ITEM_RETURN = 1;
inline constexpr int32_t ITEM_DEFINITIONS_VALUE = 13;
inline constexpr int32_t ITEM_SUB_GRAMMAR = 14;
inline constexpr int32_t ITEM_HANDLER = 15;
inline constexpr int32_t ITEM_JUMP = 16;
inline constexpr int32_t ITEM_OPTIONAL = 18;
inline constexpr int32_t ITEM_APPEND_WORD = 19;
inline constexpr int32_t ITEM_RELATION = 21;
inline constexpr int32_t ITEM_ALTERNATIVES = 22;
inline constexpr int32_t ITEM_REPETITION = 23;
inline constexpr int32_t ITEM_GENERATE = 24;
inline constexpr int32_t ITEM_PACK_VALUE = 30;
inline constexpr int32_t ITEM_COUNT_NUMERIC = 31;
inline constexpr int32_t ITEM_COUNT_STRING = 33;
inline constexpr int32_t ITEM_APPEND_REGISTER = 34;
inline constexpr int32_t ITEM_PACK_REGISTER = 35;
inline constexpr int32_t ITEM_TEST_NEXT = 36;
inline constexpr int32_t ITEM_EMIT_CODE = 37;
inline constexpr int32_t ITEM_ERROR = 38;

std::optional<ItemName> item_by_mnemonic(std::string_view mnemonic);
std::optional<ItemName> item_by_code(int32_t code);

// Operand classes: the items that accept one operand.
bool is_operand_class(int32_t code);
// The classes that alternatives and repetition may name (2..13).
bool is_plain_operand_class(int32_t code);

struct NamedNumber {
  int32_t number;
  std::string_view name;
};
std::optional<int32_t> number_by_name(std::string_view name, const NamedNumber* table, size_t n);
std::string_view name_by_number(int32_t number, const NamedNumber* table, size_t n);

// Result kinds of generate, statement handlers and machine codes of item 37.
extern const NamedNumber RESULT_KINDS[];
extern const size_t RESULT_KIND_COUNT;
extern const NamedNumber HANDLERS[];
extern const size_t HANDLER_COUNT;
extern const NamedNumber VM_CODES[];
extern const size_t VM_CODE_COUNT;

// One item word from its code and arguments, and back.
int32_t item_word(int32_t code, int32_t a1, int32_t a2);
struct ItemFields {
  int32_t code;
  int32_t a1;
  int32_t a2;
};
ItemFields item_fields(int32_t word);
// Whether the item's code takes two 8-bit arguments (else one 16-bit argument or none).
bool takes_two_arguments(int32_t code);
bool takes_no_argument(int32_t code);

}  // namespace lang
