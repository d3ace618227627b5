// The object records of a module: code records laid out at the current code position,
// data records at the current data position, initial values into reserved data.
//
// Each record is checked against the module's areas before it writes: code may not run
// past the data address (an address error), data not past the end of the data area, a
// label, CALL-table entry or data offset must exist, character data is at most 132
// characters. A failed read ends loading with its status.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "services/module_format/object_record.h"
#include "linker/loader/link_image_run.h"
#include "linker/loader/link_module_file.h"
#include "linker/loader/loader.h"
#include "linker/resolve/resolve.h"

namespace {

constexpr int32_t LINK__FIRST_CODE_KIND = OBJECT_CODE_WORD;
constexpr int32_t LINK__LAST_CODE_KIND = OBJECT_CODE_ARGUMENT;
constexpr int32_t LINK__FIRST_DATA_KIND = OBJECT_DATA_NUMBER;
constexpr int32_t LINK__LAST_DATA_KIND = OBJECT_DATA_VECTOR;
constexpr int32_t LINK__ZERO_CHUNK = 512;
constexpr int32_t LINK__TEXT_ROOM = MODULE_STRING_LENGTH_MAXIMUM + LINK_WORD_BYTES;

const int32_t LINK__zeros[LINK__ZERO_CHUNK] = {};

int64_t LINK__text_words(int32_t length) { return (int64_t{length} + 3) / 4; }

// Appends words at a moving position of the code area or of the data area.
void LINK__put_words(FM_position* at, int32_t n, const int32_t* words, LINK_image_run* run) {
  LINK_write_image_words(run, *at, n, words);
  link_add_address(&n, at);
}

void LINK__put_code(LINK_module* module, int32_t n, const int32_t* words) {
  LINK__put_words(&module->code, n, words, &LINK_code_run);
}

void LINK__put_data(FM_position* at, int32_t n, const int32_t* words) {
  LINK__put_words(at, n, words, &LINK_data_run);
}

void LINK__put_zeros(FM_position* at, int64_t n) {
  while (n > 0) {
    const auto chunk = static_cast<int32_t>(std::min<int64_t>(n, LINK__ZERO_CHUNK));
    LINK__put_data(at, chunk, LINK__zeros);
    n -= chunk;
  }
}

// Lengths, one or two words, then n characters (0 to 132) packed and zero-padded in the
// last word: written together.
void LINK__put_text(FM_position* at, std::initializer_list<int32_t> lengths, int32_t n,
                    const char* text) {
  constexpr int32_t most_lengths = 2;
  int32_t words[most_lengths + LINK__TEXT_ROOM / LINK_WORD_BYTES];
  const auto length_words = static_cast<int32_t>(lengths.size());
  std::copy(lengths.begin(), lengths.end(), words);
  const auto text_words = static_cast<int32_t>(LINK__text_words(n));
  if (text_words > 0) words[length_words + text_words - 1] = 0;
  if (n > 0) std::memcpy(words + length_words, text, static_cast<size_t>(n));
  LINK__put_data(at, length_words + text_words, words);
}

// A string's words: maximum length, current length, text.
void LINK__put_string(FM_position* at, int32_t maximum, int32_t current, int32_t n, const char* text) {
  LINK__put_text(at, {maximum, current}, n, text);
}

// The address `offset` words from base as a (block, word) pair.
FM_position LINK__address(FM_position base, int32_t offset) {
  link_add_address(&offset, &base);
  return base;
}

int64_t LINK__area_end(const LINK_module& module, bool code) {
  const LINK_placement& placement = module.placement;
  return code ? LINK_word_offset(placement.data)
              : LINK_word_offset(placement.data) + module.header.data_size;
}

// True when n more words fit in the area (code or data) from the current position.
bool LINK__fits(const LINK_module& module, bool code, int64_t n) {
  const FM_position& at = code ? module.code : module.data;
  return n >= 0 && LINK_word_offset(at) + n <= LINK__area_end(module, code);
}

// True when words [offset, offset + n) lie inside the data area.
bool LINK__inside_data(const LINK_module& module, int32_t offset, int64_t n) {
  return offset >= 0 && n >= 0 && int64_t{offset} + n <= module.header.data_size;
}

bool LINK__text_length_good(int32_t length) {
  return length >= 0 && length <= MODULE_STRING_LENGTH_MAXIMUM;
}

// Kind 4: the callee's addresses, or a link in its forward-reference chain.
void LINK__put_external(LINK_module* module, int32_t entry) {
  const int32_t* callee = module->externals.entries[entry - 1];
  if (callee[0] != LINK_UNRESOLVED) {
    LINK__put_code(module, LINK_EXTERNAL_WORDS, callee);
    return;
  }
  FM_position link{LINK_UNRESOLVED, LINK_UNRESOLVED};
  link_add_forward_ref(&module->names[entry - 1], &link_state.forward_count, &link_state.foref_id,
                       &module->code, &link);
  const int32_t words[LINK_EXTERNAL_WORDS] = {link.block, link.word, LINK_UNRESOLVED, LINK_UNRESOLVED};
  LINK__put_code(module, LINK_EXTERNAL_WORDS, words);
}

// The address words of a label, data address or argument record.
void LINK__put_position(FM_position address, int32_t flag, int32_t* words) {
  words[0] = address.block | flag;
  words[1] = address.word;
}

void LINK__put_address(LINK_module* module, FM_position base, int32_t offset, int32_t flag) {
  int32_t words[LINK_ADDRESS_WORDS];
  LINK__put_position(LINK__address(base, offset), flag, words);
  LINK__put_code(module, LINK_ADDRESS_WORDS, words);
}

// Words each code kind lays out.
int32_t LINK__code_words(int32_t kind) {
  switch (kind) {
    case OBJECT_CODE_CALL: return LINK_EXTERNAL_WORDS;
    case OBJECT_CODE_LABEL:
    case OBJECT_CODE_DATA_ADDRESS:
    case OBJECT_CODE_CONSTANT:
    case OBJECT_CODE_ARGUMENT: return LINK_ADDRESS_WORDS;
    default: return 1;
  }
}

}  // namespace

void link_load_code(int32_t kind, LINK_module* module, int32_t* status) {
  if (!LINK__fits(*module, true, LINK__code_words(kind))) {
    *status = LINK_RECORDS_ADDRESS_ERROR;
    return;
  }
  const int32_t channel = module->channel;
  if (kind == OBJECT_CODE_CONSTANT) {
    int32_t value[LINK_DOUBLE_WORDS];
    LINK_read_words(channel, LINK_DOUBLE_WORDS, value, status);
    if (*status >= 0) LINK__put_code(module, LINK_DOUBLE_WORDS, value);
    return;
  }
  const int32_t value = LINK_read_word(channel, status);
  if (*status < 0) return;
  switch (kind) {
    case OBJECT_CODE_LABEL:
      if (value < 1 || value > module->labels.count) break;
      LINK__put_address(module, module->placement.code, module->labels.offsets[value], 0);
      return;
    case OBJECT_CODE_DATA_ADDRESS:
    case OBJECT_CODE_ARGUMENT:
      LINK__put_address(module, module->placement.data, value,
                        kind == OBJECT_CODE_ARGUMENT ? LINK_DUMMY_FLAG : 0);
      return;
    case OBJECT_CODE_CALL:
      if (value < 1 || value > module->externals.count) break;
      LINK__put_external(module, value);
      return;
    default: LINK__put_code(module, 1, &value); return;
  }
  *status = LINK_RECORDS_BAD_VALUE;
}

void link_load_data(int32_t kind, LINK_module* module, int32_t* status) {
  if (kind == OBJECT_DATA_NUMBER_VALUE || kind == OBJECT_DATA_NUM_ARRAY_VALUES ||
      kind == OBJECT_DATA_STRING_VALUE) {
    link_load_data_values(kind, module, status);
    return;
  }
  const int32_t channel = module->channel;
  int32_t n = 1;
  int32_t length = 0;
  *status = 0;
  const bool counted = kind == OBJECT_DATA_NUM_ARRAY || kind == OBJECT_DATA_ENT_ARRAY ||
                       kind == OBJECT_DATA_SPACE || kind == OBJECT_DATA_STR_ARRAY ||
                       kind == OBJECT_DATA_VECTOR;
  const bool has_length =
      kind == OBJECT_DATA_STRING || kind == OBJECT_DATA_LITERAL || kind == OBJECT_DATA_STR_ARRAY;
  if (counted) n = LINK_read_word(channel, status);
  if (*status >= 0 && has_length) length = LINK_read_word(channel, status);
  if (*status < 0) return;
  const int64_t string_words = 2 + LINK__text_words(length);
  int64_t words = 0;
  switch (kind) {
    case OBJECT_DATA_NUM_ARRAY: words = 2 * int64_t{n}; break;
    case OBJECT_DATA_VECTOR: words = 1 + 2 * int64_t{n}; break;
    case OBJECT_DATA_ENTITY:
    case OBJECT_DATA_ENT_ARRAY:
    case OBJECT_DATA_SPACE: words = n; break;
    case OBJECT_DATA_STRING:
    case OBJECT_DATA_LITERAL: words = string_words; break;
    case OBJECT_DATA_STR_ARRAY: words = n * string_words; break;
    default: words = LINK_DOUBLE_WORDS; break;
  }
  if (n < 0 || !LINK__text_length_good(length) || !LINK__fits(*module, false, words)) {
    *status = LINK_RECORDS_BAD_VALUE;
    return;
  }
  char text[LINK__TEXT_ROOM];  // blanks, or the literal read
  std::memset(text, ' ', sizeof text);
  switch (kind) {
    case OBJECT_DATA_VECTOR:
      LINK__put_data(&module->data, 1, &n);
      LINK__put_zeros(&module->data, words - 1);
      return;
    case OBJECT_DATA_STRING:
    case OBJECT_DATA_STR_ARRAY:
      for (int32_t i = 0; i < (kind == OBJECT_DATA_STRING ? 1 : n); ++i) {
        LINK__put_string(&module->data, length, 0, length, text);
      }
      return;
    case OBJECT_DATA_LITERAL:
      LINK_read_text(channel, length, text, status);
      if (*status >= 0) LINK__put_string(&module->data, length, length, length, text);
      return;
    default: LINK__put_zeros(&module->data, words); return;
  }
}

void link_load_data_values(int32_t kind, LINK_module* module, int32_t* status) {
  const int32_t channel = module->channel;
  const int32_t offset = LINK_read_word(channel, status);
  if (*status < 0) return;
  FM_position at = LINK__address(module->placement.data, offset);
  if (kind == OBJECT_DATA_NUMBER_VALUE) {
    int32_t value[LINK_DOUBLE_WORDS];
    LINK_read_words(channel, LINK_DOUBLE_WORDS, value, status);
    if (*status < 0) return;
    if (!LINK__inside_data(*module, offset, LINK_DOUBLE_WORDS)) {
      *status = LINK_RECORDS_BAD_VALUE;
      return;
    }
    LINK__put_data(&at, LINK_DOUBLE_WORDS, value);
    return;
  }
  const int32_t n = LINK_read_word(channel, status);
  if (*status < 0) return;
  if (kind == OBJECT_DATA_STRING_VALUE) {
    char text[LINK__TEXT_ROOM] = {};
    if (!LINK__text_length_good(n) || !LINK__inside_data(*module, offset, 1 + LINK__text_words(n))) {
      *status = LINK_RECORDS_BAD_VALUE;
      return;
    }
    LINK_read_text(channel, n, text, status);
    if (*status < 0) return;
    LINK__put_text(&at, {n}, n, text);
    return;
  }
  if (n < 0 || !LINK__inside_data(*module, offset, 1 + 2 * int64_t{n})) {
    *status = LINK_RECORDS_BAD_VALUE;
    return;
  }
  LINK__put_data(&at, 1, &n);
  for (int32_t i = 0; i < n && *status >= 0; ++i) {
    int32_t value[LINK_DOUBLE_WORDS];
    LINK_read_words(channel, LINK_DOUBLE_WORDS, value, status);
    if (*status >= 0) LINK__put_data(&at, LINK_DOUBLE_WORDS, value);
  }
}

namespace {

// What placing code records reads of the module, copied where the words placed cannot
// overwrite it, so that the compiler keeps it in registers.
struct LINK__code_bases {
  FM_position code;
  FM_position data;
  int32_t block_words;
  int32_t label_count;
  const int32_t* label_offsets;
};

// The file bytes a record takes and the image words it lays out.
struct LINK__placed {
  int32_t bytes;
  int32_t words;
};

// Places the code record at `at`, wholly read ahead, at out. Nothing placed leaves the
// record to link_load_code: a CALL or data record, or a bad label (*status).
LINK__placed LINK__place_ready_record(const LINK__code_bases& bases, const unsigned char* at,
                                      int32_t* out, int32_t* status) {
  constexpr int32_t record_bytes = 2 * LINK_WORD_BYTES;
  const int32_t kind = LINK_decode_word(at);
  const int32_t value = LINK_decode_word(at + LINK_WORD_BYTES);
  // The kinds by how often they come.
  if (kind == OBJECT_CODE_WORD) {
    out[0] = value;
    return {record_bytes, 1};
  }
  if (kind == OBJECT_CODE_DATA_ADDRESS || kind == OBJECT_CODE_ARGUMENT) {
    LINK__put_position(LINK_position_after(bases.data, value, bases.block_words),
                       kind == OBJECT_CODE_ARGUMENT ? LINK_DUMMY_FLAG : 0, out);
    return {record_bytes, LINK_ADDRESS_WORDS};
  }
  if (kind == OBJECT_CODE_CONSTANT) {
    out[0] = value;
    out[1] = LINK_decode_word(at + record_bytes);
    return {record_bytes + LINK_WORD_BYTES, LINK_DOUBLE_WORDS};
  }
  if (kind != OBJECT_CODE_LABEL) return {0, 0};
  if (value < 1 || value > bases.label_count) {
    *status = LINK_RECORDS_BAD_VALUE;
    return {0, 0};
  }
  LINK__put_position(LINK_position_after(bases.code, bases.label_offsets[value], bases.block_words), 0,
                     out);
  return {record_bytes, LINK_ADDRESS_WORDS};
}

// Code records are most of a module, and a call per word costs more than placing it:
// those that lie whole in the bytes read ahead are decoded where they lie and laid out
// straight into the code run, up to one that LINK__place_ready_record leaves, a full
// run, or the last words of the code area (which link_load_code checks). The status:
// good, or a bad label.
int32_t LINK__load_ready_code(LINK_module* module) {
  constexpr int32_t longest_record = 3 * LINK_WORD_BYTES;
  constexpr int32_t most_words = LINK_ADDRESS_WORDS;
  const LINK_ready_bytes ready = LINK_ready(module->channel);
  int32_t room = 0;
  int32_t* const first = LINK_image_run_space(&LINK_code_run, module->code, most_words, &room);
  const int64_t code_left = LINK__area_end(*module, true) - LINK_word_offset(module->code);
  const int32_t* const out_end = first + std::min<int64_t>(room, code_left);
  int32_t* out = first;
  const unsigned char* at = ready.bytes;
  const unsigned char* const end = ready.bytes + ready.size;
  const LINK__code_bases bases{module->placement.code, module->placement.data,
                               sys_parameter(SYS_PARAMETER_BLOCK_WORDS), module->labels.count,
                               module->labels.offsets};
  int32_t status = LINK_RECORDS_GOOD;
  for (bool taking = true; taking;) {
    // As many records as surely lie whole in the bytes and have room, checked once.
    int64_t sure = std::min<int64_t>((end - at) / longest_record, (out_end - out) / most_words);
    taking = sure > 0;
    for (; sure > 0 && taking; --sure) {
      const LINK__placed placed = LINK__place_ready_record(bases, at, out, &status);
      taking = placed.bytes > 0;
      at += placed.bytes;
      out += placed.words;
    }
  }
  const auto placed = static_cast<int32_t>(out - first);
  LINK_extend_image_run(&LINK_code_run, placed);
  link_add_address(&placed, &module->code);
  LINK_consume_ready(static_cast<int32_t>(at - ready.bytes));
  return status;
}

void LINK__load_records(LINK_module* module, int32_t* status) {
  for (;;) {
    *status = LINK__load_ready_code(module);
    if (*status != LINK_RECORDS_GOOD) return;
    // A record the loop above leaves: read and loaded on its own.
    const int32_t kind = LINK_read_word(module->channel, status);
    if (*status < 0) return;
    if (kind == OBJECT_END) break;
    if (kind >= LINK__FIRST_CODE_KIND && kind <= LINK__LAST_CODE_KIND) {
      link_load_code(kind, module, status);
    } else if (kind >= LINK__FIRST_DATA_KIND && kind <= LINK__LAST_DATA_KIND) {
      link_load_data(kind, module, status);
    } else {
      *status = LINK_RECORDS_BAD_KIND;
    }
    if (*status != LINK_RECORDS_GOOD) return;
  }
  // The code must end where the data begins: both parts of the position are compared, so
  // no code word of the module is left unwritten.
  const bool code_ends_at_data = module->code.block == module->placement.data.block &&
                                 module->code.word == module->placement.data.word;
  link_load_symbols(module, status);
  if (*status >= 0 && !code_ends_at_data) *status = LINK_RECORDS_ADDRESS_ERROR;
}

}  // namespace

void link_load_records(LINK_module* module, int32_t* status) {
  LINK__load_records(module, status);
  LINK_flush_image_run(&LINK_code_run);
  LINK_flush_image_run(&LINK_data_run);
}
