// The intermediate-code listing: a statement's instructions as tokens, after pass 2 has
// written them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/codelist/codelist.h"
#include "compiler/codelist/codelist_internal.h"
#include "compiler/icode/icode.h"
#include "compiler/messages/vanter.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"

namespace {

// Lists the intermediate code of the statement just written by reading it back from the work file.
// codelist_statement_listing remembers where the file ends, returns to the statement's start,
// turns the instructions into tokens and packs these into lines. It then restores the position, so
// that writing can continue there. Token building is part of the reading: a call name's characters
// lie between two instructions and are consumed while its token is made.
constexpr size_t CL_TOKEN_LINE_MAXIMUM = 52;
constexpr int32_t CL_BLOCK_WORDS = 512;
constexpr const char* CL_relations[] = {"==", "><", "<=", "<", ">=", ">"};

// One 64-bit number makes two positions comparable: block 2, word 5 gives 1029.
int64_t CL__offset(const FM_position& position) {
  return int64_t{position.block} * CL_BLOCK_WORDS + position.word;
}

// The name of a symbol, read without making it the current symbol.
std::string CL__symbol_name(int32_t number) {
  char name[SYM_NAME_BYTES];
  int32_t link = 0;
  int32_t attributes[SYM_ATTRIBUTE_COUNT];
  symtab_read_entry(number, name, &link, attributes);
  return std::string(name, SYM_NAME_LENGTH);
}

// Must run once for a call-name instruction, before the next one is read, as it moves the file
// past the name. The clamp keeps a bad length from overrunning the buffer.
std::string CL__call_name() {
  const int32_t one = 1;
  int32_t length = 0;
  fm_ftn_read_words(&COMPILER_INTERMEDIATE_SLOT, &one, &length);
  length = std::clamp(length, 0, IC_CALL_NAME_MAXIMUM);
  char name[IC_CALL_NAME_MAXIMUM + 4] = {};
  fm_ftn_read_bytes(&COMPILER_INTERMEDIATE_SLOT, &length, name);
  return std::string(name, static_cast<size_t>(length));
}

std::string CL__token(const ic_instruction& instruction) {
  const int32_t* w = instruction.word;
  switch (w[0]) {
    case IC_OP_POWER:
    case IC_OP_MULTIPLY:
    case IC_OP_DIVIDE:
    case IC_OP_ADD:
    case IC_OP_SUBTRACT:
    case IC_OP_ASSIGN:
    case IC_OP_NEGATION:
    case ic_subrange:
    case IC_OP_MARK:
    case IC_OP_VECTOR_ARGUMENT:
    case IC_OP_EMPTY_ARGUMENT:
    case IC_OP_ARGUMENT_END:
      // Word 1 is taken as a character code. Codes outside 33 to 126 would not be visible in the
      // listing and show as "$".
      return w[1] > ' ' && w[1] < 127 ? std::string(1, static_cast<char>(w[1])) : "$";
    case 0:
    case 4:
    case 5:
    case 6:
    case 7: return CL__symbol_name(w[1]) + "#" + std::to_string(w[2]);
    case IC_OP_SUBSCRIPT_END:
    case 22:
    case 23:
    case IC_OP_NUMBER:
    case 25:
    case 27:
    case 28:
    case 29:
    case 33: return CL__symbol_name(w[1]);
    case IC_OP_CALL_NAME: return CL__call_name();
    case IC_OP_CONSTANT: {
      COMPILER_token_record constant{};
      // TOKEN_double works on a token record, so the words are copied into one first.
      std::copy_n(w, IC_INSTRUCTION_WORDS, constant.word);
      char text[32];
      // The width pads short numbers on the left: 2.5 takes eight characters, five of them blanks.
      std::snprintf(text, sizeof text, "%8g", TOKEN_double(&constant));
      return text;
    }
    case 32: return std::string(1, '&').append(std::to_string(w[1]));
    // Relation codes count from 1, so code 1 is "==" and code 6 is ">".
    case IC_OP_RELATION: return w[1] >= 1 && w[1] <= 6 ? CL_relations[w[1] - 1] : "$";
    default: return "$";
  }
}

bool CL__write(const std::string& text) {
  CODELIST_line line;
  line.put(1, text);
  return line.write();
}

}  // namespace

void codelist_statement_listing() {
  // Buffered instructions must reach the file before the end position is taken and they are read
  // back.
  ic_flush();
  FM_position end{};
  fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &end);
  const COMPILER_position start = ic_statement_start();
  const FM_position from{start.block, start.word};
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &from);
  std::string text;
  bool written = true;
  FM_position here = from;
  while (written && CL__offset(here) < CL__offset(end)) {
    ic_instruction instruction{};
    fm_ftn_read_words(&COMPILER_INTERMEDIATE_SLOT, &IC_INSTRUCTION_WORDS, instruction.word);
    if (instruction.word[0] == IC_OP_END_OF_STATEMENT) break;
    const std::string token = CL__token(instruction);
    // The 1 is the separating blank: after 48 characters a token of 3 still fits, giving 52, while
    // one of 4 starts a new line.
    if (!text.empty() && text.size() + 1 + token.size() > CL_TOKEN_LINE_MAXIMUM) {
      written = CL__write(text);
      text.clear();
    }
    if (!text.empty()) text += ' ';
    // A token longer than a whole line is cut to fit.
    text += token.substr(0, CL_TOKEN_LINE_MAXIMUM);
    // The position is asked for after the token is built, because a call name moves it further
    // than the instruction alone.
    fm_ftn_ask_position(&COMPILER_INTERMEDIATE_SLOT, &here);
  }
  // Writes the last, partly filled line; a statement without tokens gives an empty one.
  if (written) written = CL__write(text);
  if (!written) error_count_add(COMPILE_ERROR_LISTING_FAILED);
  // Done after a failed write too, or the next statement would overwrite this one.
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &end);
}
