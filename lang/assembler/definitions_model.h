// The language definitions as the assembler, the checks and the lister see them: the
// symbol records in file order, each with its grammar program if it has one, and the
// numbered sub-grammars of the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lang {

inline constexpr int32_t TYPE_EDA = 4;
inline constexpr int32_t TYPE_GPA = 32;
inline constexpr int32_t TYPE_DECLARATION = 30;
inline constexpr int32_t TYPE_OPERATOR = 34;
inline constexpr int32_t CLASS_PLAIN = 1;
inline constexpr int32_t CLASS_SYMBOLS = 4;  // EDA and GPA symbols
inline constexpr int32_t SUB_GRAMMAR_COUNT = 100;
inline constexpr size_t NAME_LENGTH = 6;

// GPA attributes: dim2 holds the access class (bits 0-7) and the value kind (bits 8-15),
// dim3 the element count of a numeric array.
enum GpaAccess : int32_t { GPA_READ = 1, GPA_WRITE = 2, GPA_READ_WRITE = 3, GPA_CONSTANT = 4 };
enum GpaKind : int32_t { GPA_NUMERIC = 1, GPA_ENTITY = 2, GPA_STRING = 3, GPA_ARRAY = 4 };

struct Item {
  int32_t code = 0;
  int32_t a1 = 0;
  int32_t a2 = 0;
  std::string target;  // the label of a jump or optional item
  int line = 0;
  // A word given as it stands ("raw"): what a listing shows for a word that is no item.
  bool raw = false;
  int32_t word = 0;
};

struct Label {
  std::string name;
  size_t position;  // index of the item it stands before
  int line;
};

struct Grammar {
  std::vector<Item> items;
  std::vector<Label> labels;
  // The jump table in slot order when the source gives it ("table"); otherwise the labels
  // in the order of their first use. A slot is a label name or "=N" for a raw word.
  std::vector<std::string> table;
  int line = 0;
  // Where the block goes ("at BLOCK WORD"); without it, after what is placed already.
  bool placed = false;
  int64_t at = 0;  // word index in the file
};

struct Entry {
  std::string name;
  int32_t type = 0;
  int32_t code = 0;
  int32_t record_class = CLASS_PLAIN;
  int32_t dim2 = 0;  // for an entry with a grammar: its position, set by the assembler
  int32_t dim3 = 0;
  bool has_grammar = false;
  Grammar grammar;
  int line = 0;
  // For the language reference: the section heading and the description lines that the
  // source gives before the entry.
  std::string section;
  std::vector<std::string> doc;
};

struct SubGrammar {
  int32_t number = 0;
  Grammar grammar;
};

// Words of a file that no record, directory or grammar holds ("data BLOCK WORD: ...").
struct DataRun {
  int64_t at = 0;
  std::vector<int32_t> words;
  int line = 0;
};

struct Definitions {
  std::vector<Entry> entries;
  std::vector<SubGrammar> subs;  // in source order
  int32_t header_word3 = 0;
  int32_t header_word4 = 0;
  // A listing of a file laid out otherwise says where its directory is and what its
  // skipped word holds ("directory BLOCK WORD SKIPPED"), and how long the file is
  // ("length WORDS"); without them the directory follows the records and the file ends
  // with its last grammar.
  bool directory_placed = false;
  int64_t directory_at = 0;  // word index of the skipped word
  int32_t skipped_word = 0;
  std::vector<DataRun> data;
  int64_t length = -1;
  int directory_line = 0;
};

// The name space a record is found in: plain names, &names of EDA symbols, &names of GPA
// symbols.
inline int name_space(const Entry& e) {
  if (e.record_class == CLASS_SYMBOLS && e.type == TYPE_EDA) return 1;
  if (e.record_class == CLASS_SYMBOLS && e.type == TYPE_GPA) return 2;
  return 0;
}

// A problem found in a source or a file: the source line (0 when none) and the message.
struct Problem {
  int line;
  std::string message;
};

// A token of the source as a message shows it: cut after its first 32 characters with
// "..." so that a huge token does not make a huge message; quoted() puts it in double quotes.
inline std::string shortened(const std::string& token) {
  constexpr size_t shown = 32;
  return token.size() <= shown ? token : token.substr(0, shown) + "...";
}
inline std::string quoted(const std::string& token) { return "\"" + shortened(token) + "\""; }

}  // namespace lang
