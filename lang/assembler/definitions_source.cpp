#include "definitions_source.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string>

#include "definitions_layout.h"
#include "grammar_items.h"

namespace lang {

namespace {

// Used both ways: from name to number in gpa_line and back in gpa_access_name. A new row here also
// needs its word in the message of gpa_line.
const NamedNumber GPA_ACCESS_NAMES[] = {{GPA_READ, "read"},
                                        {GPA_WRITE, "write"},
                                        {GPA_READ_WRITE, "readwrite"},
                                        {GPA_CONSTANT, "constant"}};
const NamedNumber GPA_KIND_NAMES[] = {{GPA_NUMERIC, "numeric"},
                                      {GPA_ENTITY, "entity"},
                                      {GPA_STRING, "string"},
                                      {GPA_ARRAY, "array"}};

// Splits at any white space, so tabs and repeated spaces give no empty words.
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// from_chars takes no leading space and no plus sign, and the stop test refuses trailing
// characters: "-7" is read, "+7" and "7x" are not. After "7x" *value already holds 7, so a caller
// must not use it when the result is false.
bool parse_number(const std::string& text, int32_t* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end;
}

// The next line of the source without its newline; of a longer line than any source line
// may be, only the first SOURCE_LINE_MAXIMUM + 1 characters are kept (the rest is read and
// dropped), so memory stays bounded whatever the file holds. false at the end of the source.
bool read_bounded_line(std::istream& source, std::string* line) {
  line->clear();
  std::streambuf* in = source.rdbuf();
  bool any = false;
  for (int c = in->sbumpc(); c != std::char_traits<char>::eof(); c = in->sbumpc()) {
    any = true;
    if (c == '\n') return true;
    if (line->size() <= SOURCE_LINE_MAXIMUM) line->push_back(static_cast<char>(c));
  }
  return any;
}

class SourceReader {
 public:
  SourceReader(Definitions* definitions, std::vector<Problem>* problems)
      : d_(definitions), problems_(problems) {}

  void line(const std::string& text) {
    // Counted before any return, so blank and comment lines count too and messages give the true
    // line.
    ++line_;
    // The two marked comments are tested before the cut at "#" below, which would empty them. They
    // count only at the very start of a line; an indented "#=" is a plain comment.
    if (text.rfind("#=", 0) == 0) {
      section_ = trimmed(text.substr(2));
      return;
    }
    if (text.rfind("#|", 0) == 0) {
      doc_.push_back(trimmed(text.substr(2)));
      return;
    }
    // Without a "#" find gives npos and substr keeps the whole line. The cut falls at the first
    // "#" anywhere, so no name can hold one.
    std::vector<std::string> words = words_of(text.substr(0, text.find('#')));
    if (words.empty()) return;
    if (grammar_ != nullptr) {
      grammar_line(words);
    } else {
      record_line(words);
    }
  }

  // A line that is refused unread: it still counts.
  void skip_line(const std::string& why) {
    ++line_;
    bad(why);
  }

  void finish() {
    if (grammar_ != nullptr) bad(grammar_->line, "grammar without \"end\"");
    // Only now are all entries known, so an item may name one that is defined further down.
    resolve_keyword_items();
  }

 private:
  Definitions* d_;
  std::vector<Problem>* problems_;
  int line_ = 0;
  // Points into an element of d_->entries or d_->subs. Neither vector grows while it is set,
  // because grammar_line adds no entry or sub-grammar; growth could move the elements and leave it
  // dangling.
  Grammar* grammar_ = nullptr;
  std::string section_;
  std::vector<std::string> doc_;

  static std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }

  void bad(int line, const std::string& message) { problems_->push_back({line, message}); }
  void bad(const std::string& message) { bad(line_, message); }

  bool number(const std::string& text, const char* what, int32_t* value) {
    if (parse_number(text, value)) return true;
    bad(std::string(what) + " " + quoted(text) + " is not a 32-bit integer");
    return false;
  }

  // The limits count the statement word itself: "sub 5" has two words.
  bool count_is(const std::vector<std::string>& words, size_t low, size_t high, const char* form) {
    if (words.size() >= low && words.size() <= high) return true;
    bad(std::string("expected ") + form);
    return false;
  }

  // The swap hands the description lines over and leaves doc_ empty for the next entry, while the
  // section is copied and stays in force until another "#=" line. The reference holds only until
  // the next entry is added.
  Entry& new_entry(const std::string& name) {
    Entry& entry = d_->entries.emplace_back();
    entry.name = name;
    entry.line = line_;
    entry.section = section_;
    entry.doc.swap(doc_);
    return entry;
  }

  void start_grammar(Grammar* grammar) {
    grammar_ = grammar;
    grammar_->line = line_;
  }

  void record_line(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    if (kind == "keyword" || kind == "entry") {
      const char* form =
          kind == "keyword" ? "keyword NAME TYPE CODE [CLASS]" : "entry NAME TYPE CODE [CLASS]";
      if (!count_is(w, 4, 5, form)) return;
      Entry& entry = new_entry(w[1]);
      if (!number(w[2], "TYPE", &entry.type) || !number(w[3], "CODE", &entry.code)) return;
      if (w.size() == 5 && !number(w[4], "CLASS", &entry.record_class)) return;
      if (kind == "entry") {
        entry.has_grammar = true;
        start_grammar(&entry.grammar);
      }
    } else if (kind == "eda") {
      if (!count_is(w, 3, 3, "eda NAME CODE")) return;
      Entry& entry = new_entry(w[1]);
      entry.type = TYPE_EDA;
      entry.record_class = CLASS_SYMBOLS;
      if (!number(w[2], "CODE", &entry.code)) return;
      entry.has_grammar = true;
      start_grammar(&entry.grammar);
    } else if (kind == "gpa") {
      gpa_line(w);
    } else if (kind == "record") {
      if (!count_is(w, 7, 7, "record NAME TYPE CODE CLASS DIM2 DIM3")) return;
      Entry& entry = new_entry(w[1]);
      int32_t* fields[] = {&entry.type, &entry.code, &entry.record_class, &entry.dim2, &entry.dim3};
      const char* names[] = {"TYPE", "CODE", "CLASS", "DIM2", "DIM3"};
      for (size_t i = 0; i < 5; ++i)
        if (!number(w[2 + i], names[i], fields[i])) return;
    } else if (kind == "sub") {
      if (!count_is(w, 2, 2, "sub NUMBER")) return;
      SubGrammar& sub = d_->subs.emplace_back();
      if (!number(w[1], "sub-grammar number", &sub.number)) return;
      start_grammar(&sub.grammar);
    } else if (kind == "header") {
      if (!count_is(w, 3, 3, "header WORD3 WORD4")) return;
      number(w[1], "WORD3", &d_->header_word3);
      number(w[2], "WORD4", &d_->header_word4);
    } else if (kind == "directory") {
      int32_t block = 0, word = 0;
      if (!count_is(w, 4, 4, "directory BLOCK WORD SKIPPED") || !number(w[1], "BLOCK", &block) ||
          !number(w[2], "WORD", &word) || !number(w[3], "SKIPPED", &d_->skipped_word) ||
          !position(block, word, &d_->directory_at))
        return;
      d_->directory_placed = true;
      d_->directory_line = line_;
    } else if (kind == "data") {
      data_line(w);
    } else if (kind == "length") {
      int32_t length = 0;
      if (!count_is(w, 2, 2, "length WORDS") || !number(w[1], "WORDS", &length)) return;
      if (length < 0 || length > FILE_WORDS_MAXIMUM)
        return bad("length " + w[1] + " is not 0 to " + std::to_string(FILE_WORDS_MAXIMUM));
      d_->length = length;
    } else if (kind == "end") {
      bad("\"end\" outside a grammar");
    } else {
      bad("unknown statement " + quoted(kind));
    }
  }

  // A (block, word) pair as a word index of the file.
  bool position(int32_t block, int32_t word, int64_t* at) {
    // The word must lie inside its block, so each index has just one spelling. The index is then
    // computed in 64 bits, as a large block number times BLOCK_WORDS could overflow 32.
    if (block < 0 || word < 0 || word >= BLOCK_WORDS) {
      bad("(" + std::to_string(block) + ", " + std::to_string(word) + ") is no position of a file");
      return false;
    }
    *at = int64_t{block} * BLOCK_WORDS + word;
    if (*at < FILE_WORDS_MAXIMUM) return true;
    bad("(" + std::to_string(block) + ", " + std::to_string(word) + ") lies beyond " +
        std::to_string(FILE_WORDS_MAXIMUM) + " words, more than any definitions file has");
    return false;
  }

  void data_line(const std::vector<std::string>& w) {
    DataRun run;
    run.line = line_;
    int32_t block = 0, word = 0;
    // The colon belongs to the third word: in "data 2 17: 5 6" it is "17:", which loses its last
    // character before it is read as 17. The count of four asks for at least one data word.
    if (w.size() < 4 || w[2].empty() || w[2].back() != ':') return bad("expected data BLOCK WORD: WORDS");
    if (!number(w[1], "BLOCK", &block) || !number(w[2].substr(0, w[2].size() - 1), "WORD", &word) ||
        !position(block, word, &run.at))
      return;
    for (size_t i = 3; i < w.size(); ++i) {
      int32_t value = 0;
      if (!number(w[i], "WORD", &value)) return;
      run.words.push_back(value);
    }
    // The run is stored only once all its words are read, so a bad word drops the whole run.
    d_->data.push_back(run);
  }

  void gpa_line(const std::vector<std::string>& w) {
    if (!count_is(w, 5, 6, "gpa NAME CODE ACCESS KIND [COUNT]")) return;
    Entry& entry = new_entry(w[1]);
    entry.type = TYPE_GPA;
    entry.record_class = CLASS_SYMBOLS;
    if (!number(w[2], "CODE", &entry.code)) return;
    const auto access = number_by_name(w[3], GPA_ACCESS_NAMES, std::size(GPA_ACCESS_NAMES));
    const auto kind = number_by_name(w[4], GPA_KIND_NAMES, std::size(GPA_KIND_NAMES));
    if (!access) return bad("ACCESS " + quoted(w[3]) + " is none of read, write, readwrite, constant");
    if (!kind) return bad("KIND " + quoted(w[4]) + " is none of numeric, entity, string, array");
    entry.dim2 = *access | *kind << 8;
    if (w.size() == 6) number(w[5], "COUNT", &entry.dim3);
  }

  void grammar_line(std::vector<std::string> w) {
    // Clearing the pointer sends the next line back to record_line.
    if (w[0] == "end" && w.size() == 1) {
      grammar_ = nullptr;
      return;
    }
    if (w[0] == "raw") {
      Item item;
      item.line = line_;
      item.raw = true;
      if (!count_is(w, 2, 2, "raw WORD") || !number(w[1], "WORD", &item.word)) return;
      // The code is taken out of the word so that code looking at items by their code can treat a
      // raw word like the others. Its target stays empty, so resolve_keyword_items leaves it
      // alone.
      item.code = item_fields(item.word).code;
      grammar_->items.push_back(item);
      return;
    }
    if (w[0] == "at") {
      int32_t block = 0, word = 0;
      if (count_is(w, 3, 3, "at BLOCK WORD") && number(w[1], "BLOCK", &block) &&
          number(w[2], "WORD", &word) && position(block, word, &grammar_->at))
        grammar_->placed = true;
      return;
    }
    if (w[0] == "table") {
      // assign replaces the slots, so of two "table" lines the last one counts.
      grammar_->table.assign(w.begin() + 1, w.end());
      return;
    }
    if (w[0].size() > 1 && w[0].back() == ':') {
      // The label gets the index the next item will have; after three items that is 3. Before
      // "end" it is one past the last item. An item may follow on the same line, so the label word
      // is removed and the rest goes to item_line.
      grammar_->labels.push_back({w[0].substr(0, w[0].size() - 1), grammar_->items.size(), line_});
      w.erase(w.begin());
      if (w.empty()) return;
    }
    item_line(w);
  }

  bool reg(const std::string& text, int32_t* value) {
    if (text.size() >= 2 && text[0] == 'R' && parse_number(text.substr(1), value)) return true;
    bad(quoted(text) + " is not a register R1 to R15");
    return false;
  }

  bool named(const std::string& text, const NamedNumber* table, size_t n, const char* what,
             int32_t* value) {
    if (const auto found = number_by_name(text, table, n)) {
      *value = *found;
      return true;
    }
    if (parse_number(text, value)) return true;
    bad(quoted(text) + " is no " + what);
    return false;
  }

  void item_line(const std::vector<std::string>& w) {
    const auto name = item_by_mnemonic(w[0]);
    if (!name) return bad("unknown item " + quoted(w[0]));
    Item item;
    item.code = name->code;
    item.line = line_;
    const size_t arguments = w.size() - 1;
    const auto want = [&](size_t n, const char* form) {
      if (arguments == n) return true;
      bad(std::string("item \"") + w[0] + "\" takes " + form);
      return false;
    };
    bool good = true;
    switch (name->form) {
      case ItemForm::none: good = want(0, "no argument"); break;
      case ItemForm::number16:
      case ItemForm::signed16:
      case ItemForm::sub_grammar:
        good = want(1, "one number") && number(w[1], "argument", &item.a1);
        break;
      case ItemForm::label:
        good = want(1, "a label");
        if (good) item.target = w[1];
        break;
      case ItemForm::register16: good = want(1, "a register") && reg(w[1], &item.a1); break;
      case ItemForm::entry_code:
        good = want(1, "an entry's name or a number");
        if (good && !parse_number(w[1], &item.a1)) item.target = w[1];
        break;
      case ItemForm::handler:
        good = want(1, "a handler name") && named(w[1], HANDLERS, HANDLER_COUNT, "handler", &item.a1);
        break;
      case ItemForm::vm_code:
        good =
            want(1, "a machine code") && named(w[1], VM_CODES, VM_CODE_COUNT, "machine code", &item.a1);
        break;
      case ItemForm::register_value:
      case ItemForm::register_count:
        good = want(2, "a register and a number") && reg(w[1], &item.a1) &&
               number(w[2], "argument", &item.a2);
        break;
      case ItemForm::two_counts:
      case ItemForm::width_value:
        good = want(2, "two numbers") && number(w[1], "argument", &item.a1) &&
               number(w[2], "argument", &item.a2);
        break;
      case ItemForm::count_kind:
        good = want(2, "a register count and a result kind") && number(w[1], "argument", &item.a1) &&
               named(w[2], RESULT_KINDS, RESULT_KIND_COUNT, "result kind", &item.a2);
        break;
      case ItemForm::register_pair:
        good = want(2, "two registers") && reg(w[1], &item.a1) && reg(w[2], &item.a2);
        break;
      case ItemForm::width_register:
        good = want(2, "a width and a register") && number(w[1], "argument", &item.a1) &&
               reg(w[2], &item.a2);
        break;
    }
    if (good) grammar_->items.push_back(item);
  }

  // The entries a "keyword" item names become their codes.
  void resolve_keyword_items() {
    const auto resolve = [this](Grammar& grammar) {
      for (Item& item : grammar.items) {
        if (item.code != ITEM_DEFINITIONS_VALUE || item.target.empty()) continue;
        const Entry* named = nullptr;
        for (const Entry& entry : d_->entries)
          if (entry.name == item.target && entry.type != TYPE_EDA && entry.type != TYPE_GPA)
            named = &entry;
        if (named == nullptr) {
          bad(item.line, "item \"keyword\" names no entry " + quoted(item.target));
          continue;
        }
        const int64_t code = std::abs(int64_t{named->code});
        if (code > 0xFFFF)
          bad(item.line, "the code of " + quoted(item.target) + " does not fit the item's 16 bits");
        item.a1 = static_cast<int32_t>(code);
        item.target.clear();
      }
    };
    for (Entry& entry : d_->entries) resolve(entry.grammar);
    for (SubGrammar& sub : d_->subs) resolve(sub.grammar);
  }
};

}  // namespace

bool parse_definitions(std::istream& source, Definitions* definitions, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  SourceReader reader(definitions, problems);
  for (std::string line; read_bounded_line(source, &line);) {
    if (line.size() > SOURCE_LINE_MAXIMUM) {
      reader.skip_line("line longer than " + std::to_string(SOURCE_LINE_MAXIMUM) + " characters");
      continue;
    }
    reader.line(line);
  }
  reader.finish();
  return problems->size() == before;
}

// Takes the access class alone: the dim2 value 771 must first be split into its low byte 3 and its
// kind 3.
std::string_view gpa_access_name(int32_t access) {
  return name_by_number(access, GPA_ACCESS_NAMES, std::size(GPA_ACCESS_NAMES));
}

std::string_view gpa_kind_name(int32_t kind) {
  return name_by_number(kind, GPA_KIND_NAMES, std::size(GPA_KIND_NAMES));
}

}  // namespace lang
