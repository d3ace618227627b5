// The object listing: every record of the object work file as code lines (location, value,
// relocation flag) or data lines (location, value, flag), each with its description.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/codegen/codegen.h"
#include "compiler/codelist/codelist.h"
#include "compiler/codelist/codelist_internal.h"
#include "compiler/state/compiler_state.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

namespace {

// Starting at the head of the object work file, the lister takes one record per step, reads its
// kind word first and lets that kind decide how the body is read and shown. A plain word at the
// start of a record is an opcode, and its operands are consumed in the same step so that they are
// not mistaken for further instructions. Code and data each keep a running location that must
// advance by the size the record occupies in the program. Name lookups walk the symbol table
// through compiler_state.symbol_info and so overwrite the current symbol. Callers step until the
// lister stops, then ask whether a write failed.
constexpr int32_t CL_CODE_LOCATION = 1;
constexpr int32_t CL_CODE_VALUE = 9;
constexpr int32_t CL_CODE_FLAG = 16;
constexpr int32_t CL_DATA_LOCATION = 21;
constexpr int32_t CL_DATA_VALUE = 29;
constexpr int32_t CL_DATA_FLAG = 36;
// Descriptions start in the right half of the 80-column line, so at most 40 characters of one are
// shown; the line buffer cuts the rest.
constexpr int32_t CL_DESCRIPTION = 41;
constexpr int32_t CL_BLOCK_WORDS = 512;
constexpr int32_t CL_TEXT_MAXIMUM = L_SPEC;  // characters of a text shown
// This code and the two below are followed by a fixed number of operand records after their first
// word (two, one and two), so that first word is not used as a count for them.
constexpr int32_t CL_CODE_IFTHEN = 499;
constexpr int32_t CL_CODE_ELSE = 1024;
constexpr int32_t CL_CODE_ELSEIF = 1026;

// clang-format off
constexpr const char* CL_mnemonics[] = {
    "LLN",   "PA",    "PNI",   "PN",    "PE",    "PS",    "PNPA",  "PEPA",  "PSPA",  "NASS",
    "EASS",  "SASS",  "NEG",   "ADD",   "SUB",   "MULT",  "DIV",   "EXP",   "CON",   "NS",
    "ES",    "NSA",   "ESA",   "PNAV",  "PEAV",  "PNAA",  "PEAA",  "DEND",  "PNIS",  "EOP",
    "VASS",  "VADD",  "VSUB",  "VNEG",  "VSTO",  "PI",    "POPI",  "SS",    "SSA",   "PSAV",
    "PSAA",  "SSR",   "PUSHA", "PVPNA", "PVPEA", "PVPSA", "PNAPV", "PEAPV", "PSAPV", "PNAPA",
    "PEAPA", "PSAPA", "EDAR",  "EDAWN", "PNS",   "EDAWNA", "BOP",  "NUMREL", "ENTREL", "STRREL",
    "VECREL", "EDARS", "EDAWS",
};
// clang-format on
static_assert(std::size(CL_mnemonics) == VM_LAST_OPCODE - VM_FIRST_OPCODE + 1);

// What follows an opcode of the machine's own, as this compiler emits it.
enum class CL_operands {
  none,
  word,
  two_words,
  data_ref,
  data_ref_word,
  // The data reference is followed by one more record of whatever kind the file holds, normally a
  // label reference.
  data_ref_label,
  inline_double,
  // A count word, then as many operand records as it says; dimensions_two has two more plain words
  // after them.
  dimensions,
  dimensions_two
};

// This table must agree with what the generator emits after each opcode. An operand left out here
// would be taken as the next record, and a plain word would then be listed as an instruction.
// Opcodes without a case are listed alone.
CL_operands CL__operands_of(int32_t opcode) {
  switch (opcode) {
    case VM_LLN:
    case VM_PNIS:
    case VM_PI:
    case VM_VADD:
    case VM_VSUB:
    case VM_VNEG:
    case VM_EDAWNA:
    case VM_BOP:
    case VM_NUMREL:
    case VM_ENTREL:
    case VM_STRREL:
    case VM_VECREL: return CL_operands::word;
    case VM_VASS: return CL_operands::two_words;
    case VM_PA:
    case VM_PN:
    case VM_PE:
    case VM_PS:
    case VM_PNPA:
    case VM_PEPA:
    case VM_PSPA: return CL_operands::data_ref;
    case VM_PNAV:
    case VM_PEAV:
    case VM_PNAA:
    case VM_PEAA:
    case VM_VSTO:
    case VM_PSAV:
    case VM_PSAA:
    case VM_PUSHA:
    case VM_PVPNA: return CL_operands::data_ref_word;
    case VM_DEND: return CL_operands::data_ref_label;
    case VM_PNI: return CL_operands::inline_double;
    case VM_NS:
    case VM_ES:
    case VM_NSA:
    case VM_ESA:
    case VM_SS:
    case VM_SSA: return CL_operands::dimensions;
    case VM_SSR: return CL_operands::dimensions_two;
    default: return CL_operands::none;
  }
}

// Each listing method returns true while the listing can go on in step with the file. False means
// an end, a write failure or an unexpected kind; next() tells these apart by failed_ and
// pending_kind_.
class CL_object_lister {
 public:
  // False once the listing has ended (end record, bad record, failed write, file end).
  bool next();
  bool failed() const { return failed_; }

 private:
  int32_t read_word();
  bool more() const;
  bool write();
  void code_line(int32_t value, char flag, std::string_view description);
  // An operand that must be a plain word; another kind is listed as a record of its own.
  bool plain_operand(std::string_view description = {});
  // The body of a plain-word record whose kind has been read.
  bool plain_value(std::string_view description = {});
  bool counted_operands(int32_t fixed);
  // label_allowed: the one operand of an address push, which a label operand's reference
  // may also be (PA, then the label).
  bool data_ref_operand(bool label_allowed = false);
  bool record(int32_t kind);
  bool instruction();
  bool inline_double();
  bool data_record(int32_t kind);
  void data_line(int32_t location, int32_t value, char flag, std::string_view description);
  std::string read_text(int32_t length);
  static std::string number_text(double value);
  static std::string instruction_name(int32_t opcode);
  static std::string label_name(int32_t number);
  static std::string data_name(int32_t address);

  CODELIST_line line_;
  // Code locations count from 1 and data locations from 0.
  int32_t code_location_ = 1;
  int32_t data_location_ = 0;
  // The kind word has already been consumed when it turns out to be unexpected, so it is kept here
  // and its body is read by the next step. 0 means none pending, so an unexpected kind of 0 ends
  // the listing.
  int32_t pending_kind_ = 0;  // an operand record of another kind, listed next
  // Once set it stays set, and next() refuses to continue.
  bool failed_ = false;
};

int32_t CL_object_lister::read_word() {
  const int32_t one = 1;
  int32_t word = 0;
  fm_ftn_read_words(&COMPILER_OBJECT_SLOT, &one, &word);
  return word;
}

// The limit is object_end, not the physical end of the file. Both positions become word numbers in
// 64 bits: block 2, word 10 is 2 * 512 + 10 = 1034. Standing exactly at the end counts as no more.
bool CL_object_lister::more() const {
  FM_position here{};
  fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &here);
  const COMPILER_position end = compiler_state.object_end;
  return int64_t{here.block} * CL_BLOCK_WORDS + here.word <
         int64_t{end.block} * CL_BLOCK_WORDS + end.word;
}

bool CL_object_lister::write() {
  if (!line_.write()) failed_ = true;
  return !failed_;
}

// Shows the current code location but does not advance it; the caller adds the size of what it
// listed, which differs by record kind.
void CL_object_lister::code_line(int32_t value, char flag, std::string_view description) {
  line_.put_octal(CL_CODE_LOCATION, code_location_);
  line_.put_octal(CL_CODE_VALUE, value);
  line_.put(CL_CODE_FLAG, std::string_view(&flag, 1));
  line_.put(CL_DESCRIPTION, description);
  write();
}

void CL_object_lister::data_line(int32_t location, int32_t value, char flag,
                                 std::string_view description) {
  line_.put_octal(CL_DATA_LOCATION, location);
  line_.put_octal(CL_DATA_VALUE, value);
  line_.put(CL_DATA_FLAG, std::string_view(&flag, 1));
  line_.put(CL_DESCRIPTION, description);
  write();
}

// At least eight columns, right-aligned, with six significant digits: 2.5 becomes five blanks and
// "2.5".
std::string CL_object_lister::number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%8g", value);
  return text;
}

// Reads a text stored four characters to a word. A length of 10 occupies (10 + 3) / 4 = 3 words; a
// negative length counts as 0.
std::string CL_object_lister::read_text(int32_t length) {
  length = std::max(length, 0);
  const int32_t words = static_cast<int32_t>((int64_t{length} + 3) / 4);
  const int32_t shown = std::min(length, CL_TEXT_MAXIMUM);
  // The read transfers whole words, up to three bytes more than the characters shown, hence the
  // extra room.
  char text[CL_TEXT_MAXIMUM + 4] = {};
  const int32_t shown_words = (shown + 3) / 4;
  fm_ftn_read_words(&COMPILER_OBJECT_SLOT, &shown_words, reinterpret_cast<int32_t*>(text));
  const int32_t rest = words - shown_words;
  // The words of a long text that are not shown must still be passed over, or the next kind word
  // would be read from the middle of the text.
  if (rest > 0) fm_ftn_skip_words(&COMPILER_OBJECT_SLOT, &rest);
  return std::string(text, static_cast<size_t>(shown));
}

// The machine's own opcodes index the mnemonic table: 13 gives entry 3, "PN". Anything else below
// 100 is invalid. Higher codes are searched among the definitions entries, after PASS and GET have
// been answered without a search.
std::string CL_object_lister::instruction_name(int32_t opcode) {
  if (opcode >= VM_FIRST_OPCODE && opcode <= VM_LAST_OPCODE) {
    return CL_mnemonics[opcode - VM_FIRST_OPCODE];
  }
  if (opcode < VM_FIRST_DEFINITIONS_CODE) return "INVALID INSTRUCTION";
  if (opcode == VM_CODE_PASS) return "PASS";
  if (opcode == VM_CODE_GET) return "GET";
  int32_t cursor = 0;
  const COMPILER_symbol_info& symbol = compiler_state.symbol_info;
  for (sym_next_definition(&cursor); cursor != SYM_WALK_END; sym_next_definition(&cursor)) {
    // The sign of the stored code does not matter for the match. The name is taken as a fixed six
    // characters.
    if (std::abs(symbol.attributes[SYM_VALUE]) == opcode) return std::string(symbol.name, 6);
  }
  return "INVALID INSTRUCTION";
}

// A label reference carries the label's number, which is compared with the magnitude of SYM_DIM1;
// SYM_VALUE holds the label's code address and would not match.
std::string CL_object_lister::label_name(int32_t number) {
  int32_t cursor = 0;
  const COMPILER_symbol_info& symbol = compiler_state.symbol_info;
  for (sym_next(&cursor); cursor != SYM_WALK_END; sym_next(&cursor)) {
    if (symbol.attributes[SYM_TYPE] == SYM_TYPE_LABEL &&
        std::abs(symbol.attributes[SYM_DIM1]) == number) {
      return std::string(symbol.name, 6);
    }
  }
  return "UNDEFINED LABEL";
}

// Gives the first listed symbol at this data address, or an empty text when no symbol has it, as
// for a temporary.
std::string CL_object_lister::data_name(int32_t address) {
  int32_t cursor = 0;
  const COMPILER_symbol_info& symbol = compiler_state.symbol_info;
  for (sym_next(&cursor); cursor != SYM_WALK_END; sym_next(&cursor)) {
    const int32_t type = symbol.attributes[SYM_TYPE];
    // Labels are excluded because their SYM_VALUE is a program address, which could equal a data
    // address by coincidence.
    if (SYM_is_listed_type(type) && type != SYM_TYPE_LABEL && symbol.attributes[SYM_VALUE] == address) {
      return std::string(symbol.name, 6);
    }
  }
  return {};
}

bool CL_object_lister::plain_operand(std::string_view description) {
  if (!more()) return false;
  const int32_t kind = read_word();
  if (kind != OBJECT_CODE_WORD) {
    line_.put(CL_DESCRIPTION, " BAD RELOCATION FLA");
    // Keeping the kind lets the listing resume with this record: the false result ends the current
    // instruction only, and next() still reports true.
    pending_kind_ = kind;
    write();
    return false;
  }
  return plain_value(description);
}

bool CL_object_lister::plain_value(std::string_view description) {
  const int32_t value = read_word();
  std::string text(description);
  if (!text.empty()) text.append(1, ' ').append(std::to_string(value));
  code_line(value, ' ', text);
  ++code_location_;
  return !failed_;
}

bool CL_object_lister::data_ref_operand(bool label_allowed) {
  if (!more()) return false;
  const int32_t kind = read_word();
  const bool label = label_allowed && kind == OBJECT_CODE_LABEL;
  if (kind != OBJECT_CODE_DATA_ADDRESS && kind != OBJECT_CODE_ARGUMENT && !label) {
    line_.put(CL_DESCRIPTION, "UNEXPECTED RELOCATION FLAG");
    pending_kind_ = kind;
    write();
    return false;
  }
  // record() reads the reference's one word and advances the code location by two, the size of a
  // reference in the program.
  return record(kind);
}

// Lists a leading plain word and the operand records after it. A negative `fixed` takes their
// number from that word; otherwise `fixed` itself is the number. With a word of 3 and fixed -1,
// three records follow; with fixed 2, two follow whatever the word says.
bool CL_object_lister::counted_operands(int32_t fixed) {
  if (!more()) return false;
  FM_position at{};
  fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &at);
  const int32_t kind = read_word();
  const int32_t count = read_word();
  // The kind and count were only looked at; going back lets plain_operand read and list them as
  // usual. An unexpected kind is likewise left to plain_operand to report.
  fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &at);
  if (kind != OBJECT_CODE_WORD) return plain_operand();
  if (!plain_operand()) return false;
  const int32_t records = fixed >= 0 ? fixed : count;
  for (int32_t i = 0; i < records; ++i) {
    if (!more()) return false;
    const int32_t next = read_word();
    // A plain word among the operands is a value, not an instruction.
    const bool listed = next == OBJECT_CODE_WORD ? plain_value() : record(next);
    if (!listed) return false;
  }
  return true;
}

bool CL_object_lister::inline_double() {
  if (!more()) return false;
  const int32_t kind = read_word();
  if (kind != OBJECT_CODE_CONSTANT) {
    line_.put(CL_DESCRIPTION, " BAD RELOCATION FLA");
    pending_kind_ = kind;
    write();
    return false;
  }
  return record(kind);
}

// Called when the kind word of a plain code word has been read and an instruction is due. The
// opcode takes one location; the operands advance the location themselves.
bool CL_object_lister::instruction() {
  const int32_t opcode = read_word();
  code_line(opcode, ' ', instruction_name(opcode));
  ++code_location_;
  if (failed_) return false;
  if (opcode >= VM_FIRST_DEFINITIONS_CODE) {
    const int32_t fixed = opcode == CL_CODE_IFTHEN || opcode == CL_CODE_ELSEIF ? 2
                          : opcode == CL_CODE_ELSE                             ? 1
                                                                               : -1;
    return counted_operands(fixed);
  }
  switch (CL__operands_of(opcode)) {
    case CL_operands::none: return true;
    case CL_operands::word: return plain_operand(opcode == VM_LLN ? "LINE" : "");
    // The operands are read in order, and the short circuit stops at the first one that fails, so
    // nothing is read past an unexpected kind.
    case CL_operands::two_words: return plain_operand() && plain_operand();
    case CL_operands::data_ref: return data_ref_operand(true);
    case CL_operands::data_ref_word: return data_ref_operand() && plain_operand();
    case CL_operands::data_ref_label: {
      if (!data_ref_operand() || !more()) return false;
      return record(read_word());
    }
    case CL_operands::inline_double: return inline_double();
    case CL_operands::dimensions: return counted_operands(-1);
    case CL_operands::dimensions_two: return counted_operands(-1) && plain_operand() && plain_operand();
  }
  return true;
}

// Two groups share this method. Records that reserve data are shown at the running data location,
// with their count or length as value, and move it on. Records flagged 'D' give initial values at
// an address of their own and leave the running location alone.
bool CL_object_lister::data_record(int32_t kind) {
  int32_t value = 0;
  int64_t words = 0;
  const char* name = "";
  switch (kind) {
    case OBJECT_DATA_NUMBER:
      value = 1;
      words = 2;
      name = "NUM VAR";
      break;
    case OBJECT_DATA_NUM_ARRAY:
      value = read_word();
      words = 2 * int64_t{value};
      name = "NUM ARRAY";
      break;
    case OBJECT_DATA_VECTOR:
      value = read_word();
      // One word more than the numbers themselves: a vector of 5 takes 2 * 5 + 1 = 11 words.
      words = 2 * int64_t{value} + 1;
      name = "NUM ARRAY";
      break;
    case OBJECT_DATA_ENTITY:
      value = 1;
      words = 1;
      name = "ENT VAR";
      break;
    case OBJECT_DATA_ENT_ARRAY:
      value = read_word();
      words = value;
      name = "ENT ARRAY";
      break;
    case OBJECT_DATA_STRING:
      value = read_word();
      // Two words precede the characters, which are rounded up to whole words: length 10 takes 2 +
      // 3 = 5 words.
      words = 2 + (int64_t{value} + 3) / 4;
      name = "STRING VA";
      break;
    case OBJECT_DATA_SPACE:
      value = read_word();
      words = value;
      name = "SPACE";
      break;
    case OBJECT_DATA_STR_ARRAY: {
      value = read_word();
      const int32_t length = read_word();
      // Each element is laid out like a single string: 4 elements of length 10 take 4 * 5 = 20
      // words.
      words = int64_t{value} * (2 + (int64_t{length} + 3) / 4);
      name = "STR ARRAY";
      break;
    }
    case OBJECT_DATA_LITERAL: {
      value = read_word();
      const std::string text = read_text(value);
      data_line(data_location_, value, ' ', text);
      // The literal is both reserved and filled by this record, so its text was read above and the
      // location still moves on, by the same size as a string variable of that length.
      data_location_ = static_cast<int32_t>(data_location_ + 2 + (int64_t{std::max(value, 0)} + 3) / 4);
      return !failed_;
    }
    case OBJECT_DATA_NUMBER_VALUE: {
      const int32_t address = read_word();
      double number = 0.0;
      const int32_t one = 1;
      fm_ftn_read_doubles(&COMPILER_OBJECT_SLOT, &one, &number);
      data_line(address, 0, 'D', number_text(number));
      return !failed_;
    }
    case OBJECT_DATA_NUM_ARRAY_VALUES: {
      const int32_t address = read_word();
      const int32_t count = read_word();
      // Besides the count, the end of the object code bounds the loop, so a count that is too
      // large cannot read beyond it.
      for (int32_t i = 0; i < count && !failed_ && more(); ++i) {
        double number = 0.0;
        const int32_t one = 1;
        fm_ftn_read_doubles(&COMPILER_OBJECT_SLOT, &one, &number);
        // The first number stands one word after the given address and each takes two words: with
        // address 100, the third is at 100 + 1 + 4 = 105. The value column stays 0 because the
        // description carries the number.
        data_line(static_cast<int32_t>(address + 1 + 2 * int64_t{i}), 0, 'D', number_text(number));
      }
      return !failed_;
    }
    case OBJECT_DATA_STRING_VALUE: {
      const int32_t address = read_word();
      const int32_t length = read_word();
      data_line(address, length, 'D', read_text(length));
      return !failed_;
    }
    default: break;
  }
  data_line(data_location_, value, ' ', name);
  data_location_ = static_cast<int32_t>(data_location_ + words);
  return !failed_;
}

// Handles a record whose kind word has been read. The location steps below are the sizes the code
// emitter gives these references, not the number of lines printed.
bool CL_object_lister::record(int32_t kind) {
  switch (kind) {
    case OBJECT_CODE_WORD: return instruction();
    case OBJECT_CODE_LABEL: {
      const int32_t number = read_word();
      code_line(number, 'L', label_name(number));
      code_location_ += 2;
      return !failed_;
    }
    case OBJECT_CODE_DATA_ADDRESS: {
      const int32_t address = read_word();
      code_line(address, 'A', data_name(address));
      code_location_ += 2;
      return !failed_;
    }
    case OBJECT_CODE_CALL:
      code_line(read_word(), 'E', "");
      // A call reference prints one line but occupies four code words.
      code_location_ += 4;
      return !failed_;
    case OBJECT_CODE_ARGUMENT:
      code_line(read_word(), 'I', "");
      code_location_ += 2;
      return !failed_;
    case OBJECT_CODE_CONSTANT: {
      // Braced initialisers are evaluated from left to right, so the words keep their file order
      // and can be copied into the double as they stand.
      int32_t words[2] = {read_word(), read_word()};
      double value = 0.0;
      std::memcpy(&value, words, sizeof value);
      code_line(words[0], ' ', number_text(value));
      ++code_location_;
      code_line(words[1], ' ', "");
      ++code_location_;
      return !failed_;
    }
    // The end record stops the listing without marking a failure.
    case OBJECT_END: return false;
    default: {
      if (kind >= OBJECT_DATA_NUMBER && kind <= OBJECT_DATA_VECTOR) return data_record(kind);
      // The length of an unknown record cannot be told, so the following kind word cannot be found
      // and the listing stops here.
      char text[32];
      std::snprintf(text, sizeof text, "BAD DATA = %8d", kind);
      line_.put(1, text);
      write();
      return false;
    }
  }
}

// Takes one step: a kind left over from the previous step comes first, otherwise a new one is
// read. The leftover is cleared before record() runs, since record() may leave another.
bool CL_object_lister::next() {
  if (failed_) return false;
  int32_t kind = pending_kind_;
  pending_kind_ = 0;
  if (kind == 0) {
    if (!more()) return false;
    kind = read_word();
  }
  const bool going = record(kind);
  // A step that stopped at an unexpected operand kind still counts as going on, because that kind
  // is waiting to be listed.
  return !failed_ && (going || pending_kind_ != 0);
}

// The page head of the object listing.
bool CL__header() {
  CODELIST_line line;
  // Writing the still blank line gives an empty line. As write() also clears the buffer, the
  // second write of each pair below adds an empty line after a heading.
  if (!line.write()) return false;
  line.put(5, "PROGRAM");
  line.put(27, "DATA");
  line.put(CL_DESCRIPTION, "DESCRIPTION");
  if (!line.write() || !line.write()) return false;
  line.put(1, "  LOC   VALUE  R");
  line.put(21, "  LOC   VALUE  R");
  return line.write() && line.write();
}

}  // namespace

void codelist_object_listing() {
  const FM_position start{0, 0};
  fm_ftn_set_position(&COMPILER_OBJECT_SLOT, &start);
  CL_object_lister lister;
  const bool head_written = CL__header();
  while (head_written && lister.next()) {
  }
  // A bad record or an early end also stops the loop, but only a failed write, of the head or of a
  // line, goes on to the steps below.
  if (head_written && !lister.failed()) return;
  // No module may be written from a program whose listing was lost.
  int32_t result = 0;
  fm_ftn_close(&COMPILER_OBJECT_SLOT, &result);
  compiler_state.error_count = 1;
}
