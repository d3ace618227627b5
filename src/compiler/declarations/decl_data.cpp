// The DATA statement: initial values for declared variables and array elements, written as
// data records of the object file.
#include <cstring>

#include "compiler/declarations/declarations.h"
#include "compiler/declarations/declarations_internal.h"
#include "compiler/lexer/data_area.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

namespace {

// The first word of each object record. A NUMBER record has nothing more, an initial value has an
// address and one double, and an initial string has an address, a length and the text.
constexpr int32_t RECORD_NUMBER = 21;
constexpr int32_t RECORD_INITIAL_VALUE = 22;
constexpr int32_t RECORD_INITIAL_STRING = 29;

// An item being initialised: its symbol and the subscripts given.
struct DATA_item {
  int32_t number;  // symbol number
  int32_t address;
  // Zero stands for a whole array or a plain variable.
  int32_t count;  // subscripts given
  // A single subscript is held as a range whose two ends are equal.
  int32_t upper[DECL_DIMENSION_MAXIMUM];
  int32_t lower[DECL_DIMENSION_MAXIMUM];
  int32_t dims[DECL_DIMENSION_MAXIMUM];  // the array's dimensions (without a string length)
  int32_t dim_count;
};

// Errors about the item name it, and end the statement.
void item_error(const DATA_item& item, int32_t error) {
  // The error routines get just the error code, so the symbol must be set here first.
  compiler_state.symbol_info.number = item.number;
  if (item.number < 0) compile_error_label(error);
  else compile_error_symbol(error);
}

// The subscripts must match the dimensions and lie inside them.
bool subscripts_fit(const DATA_item& item) {
  if (item.count != item.dim_count) {
    item_error(item,
               item.count < item.dim_count ? DECL_ERROR_MISSING_SUBSCRIPT : DECL_ERROR_OUT_OF_BOUNDS);
    return false;
  }
  for (int32_t i = 0; i < item.count; ++i) {
    // The parser accepts positive subscripts alone, so this check and the next leave 1 <= lower <=
    // upper <= dimension.
    if (item.upper[i] > item.dims[i]) {
      item_error(item, DECL_ERROR_OUT_OF_BOUNDS);
      return false;
    }
    if (item.lower[i] > item.upper[i]) {
      item_error(item, DECL_ERROR_EMPTY_RANGE);
      return false;
    }
  }
  return true;
}

// Element offsets of the subscript ranges, the last subscript varying fastest.
template <class Visit>
bool for_each_element(const DATA_item& item, Visit&& visit) {
  // Steps through the ranges like an odometer. For (1..2, 3..4) in a 3 by 4 array the offsets are
  // 2, 3, 6 and 7. The walk stops early when visit returns false.
  int32_t at[DECL_DIMENSION_MAXIMUM] = {1, 1, 1};
  for (int32_t i = 0; i < item.count; ++i) at[i] = item.lower[i];
  for (bool first = true;; first = false) {
    int64_t offset = 0;
    for (int32_t i = 0; i < item.count; ++i) offset = DECL__product(offset, item.dims[i]) + (at[i] - 1);
    if (!visit(offset, first)) return false;
    int32_t i = item.count - 1;
    // Subscripts at their upper end go back to the lower one and carry to the left; a carry past
    // the first means the last element is done.
    while (i >= 0 && at[i] == item.upper[i]) {
      at[i] = item.lower[i];
      --i;
    }
    if (i < 0) return true;
    ++at[i];
  }
}

// A "," between two elements of the element-by-element forms; its absence ends the
// statement silently.
bool element_separator(bool first) { return first || DECL__next_token() == TOKEN_COMMA; }

// One string literal of at most `length` characters for the string at address.
bool string_value(int32_t address, int32_t length) {
  if (DECL__next_token() != TOKEN_STRING) {
    // The error token ends the statement without a second message, as the lexer has reported its
    // own.
    if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
    return false;
  }
  const CMSG& literal = compiler_state.token_record.literal;
  if (literal.length > length) {
    syntax_error_at(DECL__column() - 2, DECL_ERROR_STRING_TOO_LONG);
    return false;
  }
  // The record points at the word after the string's start: a string at 100 gives 101. The text
  // bytes must follow this header directly.
  const int32_t record[] = {RECORD_INITIAL_STRING, DECL__held(int64_t{address} + 1), literal.length};
  DECL__write_object(record, 3);
  fm_ftn_write_bytes(&COMPILER_OBJECT_SLOT, &literal.length, literal.text);
  return true;
}

// Strings first to first + n - 1 of an array, a "," required between two.
bool string_run(int32_t address, int64_t first, int64_t n, int32_t length, int64_t string_words) {
  // Unlike a list of numbers, which may stop short, a run of strings must supply all n literals.
  // With 5 words a string, address 100 and first 2, they go to 110, 115 and so on.
  for (int64_t s = 0; s < n; ++s) {
    if (s > 0 && DECL__next_token() != TOKEN_COMMA) {
      if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
      return false;
    }
    if (!string_value(DECL__held(address + (first + s) * string_words), length)) return false;
  }
  return true;
}

bool number_array_values(const DATA_item& item) {
  int32_t status = 0;
  if (item.count == 0) {
    data_values(DECL__held(DECL__product_of(item.dims, item.dim_count)), item.address, &status);
    return status == 0;
  }
  if (!subscripts_fit(item)) return false;
  if (item.count == 1) {
    // Each number takes two words, so elements 3..5 of an array at 100 are three values from
    // address 104.
    data_values(item.upper[0] - item.lower[0] + 1,
                DECL__held(item.address + 2 * int64_t{item.lower[0] - 1}), &status);
    return status == 0;
  }
  return for_each_element(item, [&](int64_t offset, bool first) {
    if (!element_separator(first)) return false;
    // With n = 1 the comma after the value is left unread, which is why element_separator() must
    // take it before the next element.
    data_values(1, DECL__held(item.address + 2 * offset), &status);
    return status == 0;
  });
}

bool string_array_values(const DATA_item& item, int32_t length) {
  const int64_t string_words = DECL__string_words(length);
  if (item.count == 0) {
    return string_run(item.address, 0, DECL__product_of(item.dims, item.dim_count), length, string_words);
  }
  if (!subscripts_fit(item)) return false;
  if (item.count == 1)
    return string_run(item.address, item.lower[0] - 1, item.upper[0] - item.lower[0] + 1, length,
                      string_words);
  return for_each_element(item, [&](int64_t offset, bool first) {
    return element_separator(first) &&
           string_value(DECL__held(item.address + offset * string_words), length);
  });
}

// A name found nowhere and given no subscripts becomes a NUMBER.
int32_t implicit_number() {
  int32_t address = 0;
  // Reserves the two words of a number; the record written next declares the same space in the
  // object file.
  data_alloc(0, 2, 0, &address);
  DECL__write_object(&RECORD_NUMBER, 1);
  COMPILER_token_record& token = compiler_state.token_record;
  const int32_t attributes[SYM_ATTRIBUTE_COUNT] = {SYM_TYPE_NUMBER, address, 0, 0, 0};
  // The attributes go into the token beside the name that data_statement() put back, and must be
  // there before sym_define() enters the symbol.
  std::memcpy(token.word, attributes, sizeof attributes);
  sym_define();
  return address;
}

// The values of one item; false when the statement is abandoned.
bool item_values(DATA_item& item) {
  int32_t number = 0;
  sym_lookup(&number);
  item.number = number;
  int32_t status = 0;
  // An unknown name may be created, but not with subscripts, since there are no dimensions to
  // check them against.
  if (number == 0) {
    if (item.count != 0) {
      compile_error(DECL_ERROR_UNDEFINED);
      return false;
    }
    data_values(1, implicit_number(), &status);
    return status == 0;
  }
  const int32_t* found = compiler_state.symbol_info.attributes;
  const int32_t type = found[SYM_TYPE];
  item.address = found[SYM_VALUE];
  // A negative value marks a dummy argument, which has no data space of its own to initialise.
  if (item.address < 0) {
    item_error(item, DECL_ERROR_DUMMY_DATA);
    return false;
  }
  switch (type) {
    case SYM_TYPE_NUMBER: data_values(1, item.address, &status); return status == 0;
    case SYM_TYPE_NUM_ARRAY:
      symbol_dimensions(type, number, &item.dim_count, item.dims);
      return number_array_values(item);
    case SYM_TYPE_STRING:
      if (item.count != 0) {
        item_error(item, DECL_ERROR_OUT_OF_BOUNDS);
        return false;
      }
      return string_value(item.address, found[SYM_DIM1]);
    case SYM_TYPE_STR_ARRAY: {
      symbol_dimensions(type, number, &item.dim_count, item.dims);
      // The length sits just after the real dimensions: for (5,20) dim_count is 1, so the second
      // dimension attribute gives 20.
      const int32_t length = compiler_state.symbol_info.attributes[SYM_DIM1 + item.dim_count];
      return string_array_values(item, length);
    }
    default: item_error(item, DECL_ERROR_BAD_TYPE); return false;
  }
}

}  // namespace

void symbol_dimensions(int32_t type, int32_t number, int32_t* count, int32_t* dims) {
  COMPILER_symbol_info& symbol = compiler_state.symbol_info;
  // Loads the symbol afresh, so whatever symbol_info held before is replaced. Entries of dims
  // beyond the dimensions found are not written.
  symbol.number = number;
  sym_fetch();
  const int32_t* attributes = symbol.attributes;
  *count = 1;
  dims[0] = attributes[SYM_DIM1];
  if (attributes[SYM_DIM2] != 0) {
    *count = 2;
    dims[1] = attributes[SYM_DIM2];
    if (attributes[SYM_DIM3] != 0) {
      *count = 3;
      dims[2] = attributes[SYM_DIM3];
    }
  }
  // An allocated string array keeps its string length as the last dimension, so (5,20) counts as
  // one dimension; the 20 stays in dims[1]. A dummy argument keeps the full count.
  if (type == SYM_TYPE_STR_ARRAY && attributes[SYM_VALUE] >= 0) --*count;
}

// Reads up to n numbers separated by commas, the first at address. Fewer than n is accepted once
// one has been given, and status stays -1 only on an error.
void data_values(int32_t n, int32_t address, int32_t* status) {
  *status = -1;
  for (int32_t given = 0; given < n;) {
    int32_t next = DECL__next_token();
    double sign = 1.0;
    if (next == TOKEN_PLUS || next == TOKEN_MINUS) {
      sign = next == TOKEN_MINUS ? -1.0 : 1.0;
      if (DECL__next_token() != TOKEN_NUMBER) {
        if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
        return;
      }
    } else if (next != TOKEN_NUMBER) {
      if (given == 0) {
        if (next != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
        return;
      }
      // The list ended after a ",": the comma and this token start the next item.
      DECL__put_back();
      // In "A,1,2,B,3" with room left in A, the comma before B has been read when B turns up. Both
      // go back, so that data_statement() finds its separator and then the name.
      DECL__put_back_comma();
      break;
    }
    const double value = sign * TOKEN_double(&compiler_state.token_record);
    const int32_t record[] = {RECORD_INITIAL_VALUE, address};
    DECL__write_object(record, 2);
    const int32_t one = 1;
    fm_ftn_write_doubles(&COMPILER_OBJECT_SLOT, &one, &value);
    address = DECL__held(int64_t{address} + 2);
    // Stops before reading another token, so the caller sees what follows the last value.
    if (++given == n) break;
    if (DECL__next_token() != TOKEN_COMMA) {
      DECL__put_back();
      break;
    }
  }
  *status = 0;
}

void data_statement() {
  for (;;) {
    DATA_item item{};
    int32_t status = 0;
    data_target_parse(&item.count, item.upper, item.lower, &status);
    if (status != 0) return;
    char name[TOKEN_NAME_LENGTH];
    // Reading the comma overwrites the token text, so the name is saved here and put back for the
    // symbol lookup.
    std::memcpy(name, compiler_state.token_record.text, sizeof name);
    if (DECL__next_token() != TOKEN_COMMA) {
      if (DECL__type() != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
      return;
    }
    std::memcpy(compiler_state.token_record.text, name, sizeof name);
    if (!item_values(item)) return;
    const int32_t next = DECL__next_token();
    // A comma after an item's values leads to another item; the end of the statement finishes it
    // without a message.
    if (next == TOKEN_COMMA) continue;
    if (next != TOKEN_END && next != TOKEN_ERROR) syntax_error_at(DECL__column() - 1, DECL_ERROR_SYNTAX);
    return;
  }
}
