// Token put-back, size arithmetic and object records of the declarations.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "compiler/declarations/declarations_internal.h"
#include "compiler/lexer/data_area.h"
#include "compiler/lexer/lexer.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

namespace {

constexpr int32_t PUT_BACK_MAXIMUM = 2;
// Last in, first out. Each entry is a whole token record, so the text and constant value come back
// along with the type.
COMPILER_token_record put_back[PUT_BACK_MAXIMUM];
int32_t put_back_count = 0;

constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

}  // namespace

int32_t DECL__next_token() {
  // Only the token record is restored. The line buffer's column stays where the lexer left it, so
  // an error column taken after a reread token may lie beyond that token.
  if (put_back_count > 0) compiler_state.token_record = put_back[--put_back_count];
  else lex_next_token();
  return DECL__type();
}

void DECL__put_back() {
  if (put_back_count < PUT_BACK_MAXIMUM) put_back[put_back_count++] = compiler_state.token_record;
}

void DECL__put_back_comma() {
  if (put_back_count == PUT_BACK_MAXIMUM) return;
  COMPILER_token_record comma = compiler_state.token_record;
  comma.word[TOKEN_TYPE] = TOKEN_COMMA;
  comma.word[TOKEN_VALUE] = ',';
  put_back[put_back_count++] = comma;
}

void DECL__clear_put_back() { put_back_count = 0; }

int32_t DECL__truncate(double value) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_LIMIT)) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t DECL__product(int64_t a, int64_t b) {
  // For 65536 x 65536 x 3, the first product is cut to 2147483648, and the next, 6442450944, is
  // cut to the same value.
  const int64_t product = a * b;  // both at most just beyond the int32 range
  return product > INT32_LIMIT ? INT32_LIMIT + 1 : product;
}

int32_t DECL__keyword_code() {
  COMPILER_symbol_info& keyword = compiler_state.symbol_info;
  keyword.number = compiler_state.token_record.word[TOKEN_VALUE];
  sym_fetch();
  // std::abs is undefined for the smallest int32, so that value is returned unchanged.
  const int32_t code = keyword.attributes[SYM_VALUE];
  // An interactive keyword keeps its code negated.
  return code == std::numeric_limits<int32_t>::min() ? code : std::abs(code);
}

// With count 0 the product is 1. String arrays pass count - 1 to leave out the length: 10, 20, 8
// gives 200 strings.
int64_t DECL__product_of(const int32_t* dims, int32_t count) {
  int64_t n = 1;
  for (int32_t i = 0; i < count; ++i) n = DECL__product(n, dims[i]);
  return n;
}

int32_t DECL__held(int64_t value) {
  if (value > INT32_LIMIT) return std::numeric_limits<int32_t>::max();
  return value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                     : static_cast<int32_t>(value);
}

void DECL__write_object(const int32_t* words, int32_t count) {
  fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &count, words);
}

void DECL__alloc_words(int64_t words, int32_t* address) {
  // Tested before the narrowing cast. The address is set even on overflow, because
  // declare_variable still enters the symbol with it.
  if (words > INT32_LIMIT) {
    *address = compiler_state.data_size;
    compile_error(DECL_ERROR_DATA_OVERFLOW);
    return;
  }
  data_alloc(0, static_cast<int32_t>(words), 0, address);
}

void DECL__program_overflow() { compile_error(DECL_ERROR_PROGRAM_OVERFLOW); }
