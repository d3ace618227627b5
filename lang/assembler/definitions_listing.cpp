/*
 * Writes definitions as source text and, for a file read back, looks for a listing that assembles
 * to the same words. Lister prints header, records with their grammars, then sub-grammars; in the
 * as_read layout it adds positions, data and length. list_file first tries the plain listing,
 * proves it by parsing and assembling it, and falls back to the layout with positions if the words
 * differ. Words that this second listing does not account for are added as data lines before a
 * last comparison.
 */
#include "definitions_listing.h"

#include <cstdlib>
#include <sstream>

#include "definitions_layout.h"
#include "definitions_source.h"
#include "grammar_items.h"

namespace lang {

namespace {

std::string reg(int32_t r) { return "R" + std::to_string(r); }

// A number without a name in the table is printed as it is, so unknown values still show in the
// listing.
std::string named_or_number(int32_t number, const NamedNumber* table, size_t n) {
  const std::string_view name = name_by_number(number, table, n);
  return name.empty() ? std::to_string(number) : std::string(name);
}

// EDA and GPA symbols of the symbol class are left out when a code is turned into a name, so they
// cannot supply a name for an equal code of a plain entry.
bool is_plain(const Entry& entry) {
  return !(entry.record_class == CLASS_SYMBOLS && (entry.type == TYPE_EDA || entry.type == TYPE_GPA));
}

class Lister {
 public:
  Lister(const Definitions& d, ListedLayout layout) : d_(d), as_read_(layout == ListedLayout::as_read) {}

  // The text gathers in out_, which is not cleared, so a Lister serves for one call.
  std::string text() {
    if (d_.header_word3 != 0 || d_.header_word4 != 0)
      out_ << "header " << d_.header_word3 << " " << d_.header_word4 << "\n";
    if (as_read_ && d_.directory_placed)
      out_ << "directory " << position(d_.directory_at) << " " << d_.skipped_word << "\n";
    for (const Entry& entry : d_.entries) record(entry);
    for (const SubGrammar& sub : d_.subs) {
      out_ << "sub " << sub.number << "\n";
      grammar(sub.grammar);
    }
    if (!as_read_) return out_.str();
    for (const DataRun& run : d_.data) {
      out_ << "data " << position(run.at) << ":";
      for (const int32_t word : run.words) out_ << " " << word;
      out_ << "\n";
    }
    if (d_.length >= 0) out_ << "length " << d_.length << "\n";
    return out_.str();
  }

 private:
  const Definitions& d_;
  const bool as_read_;
  std::ostringstream out_;

  // Word 1300 is printed as "2 276", the block and the word in it.
  static std::string position(int64_t at) {
    return std::to_string(at / BLOCK_WORDS) + " " + std::to_string(at % BLOCK_WORDS);
  }

  void record(const Entry& e) {
    // The same packing as in check_gpa: dim2 = 1025 gives access 1 and kind 4.
    const int32_t access = e.dim2 & 0xFF;
    const int32_t kind = e.dim2 >> 8;
    // The order of the tests matters: the shorter forms come first, each only where it can express
    // the entry, and "record" takes the rest with its class, dim2 and dim3 in full. That last form
    // also covers an entry whose block could not be read.
    if (e.has_grammar && e.type == TYPE_EDA && e.record_class == CLASS_SYMBOLS) {
      out_ << "eda " << e.name << " " << e.code << "\n";
    } else if (e.has_grammar) {
      out_ << "entry " << e.name << " " << e.type << " " << e.code << optional_class(e) << "\n";
    } else if (e.type == TYPE_GPA && e.record_class == CLASS_SYMBOLS &&
               !gpa_access_name(access).empty() && !gpa_kind_name(kind).empty()) {
      out_ << "gpa " << e.name << " " << e.code << " " << gpa_access_name(access) << " "
           << gpa_kind_name(kind);
      if (e.dim3 != 0) out_ << " " << e.dim3;
      out_ << "\n";
    } else if (e.dim2 == 0 && e.dim3 == 0) {
      out_ << "keyword " << e.name << " " << e.type << " " << e.code << optional_class(e) << "\n";
    } else {
      out_ << "record " << e.name << " " << e.type << " " << e.code << " " << e.record_class << " "
           << e.dim2 << " " << e.dim3 << "\n";
    }
    if (e.has_grammar) grammar(e.grammar);
  }

  static std::string optional_class(const Entry& e) {
    return e.record_class == CLASS_PLAIN ? "" : " " + std::to_string(e.record_class);
  }

  void grammar(const Grammar& g) {
    if (as_read_ && g.placed) out_ << "  at " << position(g.at) << "\n";
    if (!g.table.empty()) {
      out_ << "  table";
      for (const std::string& slot : g.table) out_ << " " << slot;
      out_ << "\n";
    }
    for (size_t i = 0; i < g.items.size(); ++i) {
      // Labels go on lines of their own before the item with their 0-based position.
      for (const Label& label : g.labels)
        if (label.position == i) out_ << label.name << ":\n";
      out_ << "  " << item(g.items[i]) << "\n";
    }
    out_ << "end\n";
  }

  // The name of the plain entry whose code is the value, else the number.
  std::string entry_name(int32_t value) const {
    // The first match in the order of entries wins. The code is widened to 64 bits because abs of
    // the smallest 32-bit integer would overflow.
    for (const Entry& entry : d_.entries)
      if (is_plain(entry) && std::abs(int64_t{entry.code}) == value) return entry.name;
    return std::to_string(value);
  }

  std::string item(const Item& item) const {
    // Must come first: a raw item's code may be unknown to item_by_code, whose result is used
    // below without a test.
    if (item.raw) return "raw " + std::to_string(item.word);
    const auto name = item_by_code(item.code);
    std::string text(name->mnemonic);
    const int32_t a1 = item.a1;
    const int32_t a2 = item.a2;
    switch (name->form) {
      case ItemForm::none: break;
      case ItemForm::number16:
      case ItemForm::sub_grammar: text += " " + std::to_string(a1); break;
      // The operand is kept as an unsigned field; 65535 is printed as -1.
      case ItemForm::signed16: text += " " + std::to_string(static_cast<int16_t>(a1)); break;
      case ItemForm::label:
        text += " " + (item.target.empty() ? "=" + std::to_string(a1) : item.target);
        break;
      case ItemForm::register16: text += " " + reg(a1); break;
      case ItemForm::entry_code: text += " " + entry_name(a1); break;
      case ItemForm::handler: text += " " + named_or_number(a1, HANDLERS, HANDLER_COUNT); break;
      case ItemForm::vm_code: text += " " + named_or_number(a1, VM_CODES, VM_CODE_COUNT); break;
      case ItemForm::register_value:
      case ItemForm::register_count: text += " " + reg(a1) + " " + std::to_string(a2); break;
      case ItemForm::two_counts:
      case ItemForm::width_value: text += " " + std::to_string(a1) + " " + std::to_string(a2); break;
      case ItemForm::count_kind:
        text += " " + std::to_string(a1) + " " + named_or_number(a2, RESULT_KINDS, RESULT_KIND_COUNT);
        break;
      case ItemForm::register_pair: text += " " + reg(a1) + " " + reg(a2); break;
      case ItemForm::width_register: text += " " + std::to_string(a1) + " " + reg(a2); break;
    }
    return text;
  }
};

}  // namespace

std::string list_definitions(const Definitions& definitions, ListedLayout layout) {
  return Lister(definitions, layout).text();
}

namespace {

constexpr size_t DATA_LINE_WORDS = 8;

// Assembles a listing again: false when it does not assemble.
bool assemble_listing(const std::string& text, std::vector<int32_t>* words, std::vector<bool>* used) {
  // Goes through the real parser and assembler, so a match shows that the text itself carries
  // everything and not just the definitions it was made from.
  std::istringstream source(text);
  Definitions definitions;
  std::vector<Problem> problems;
  return parse_definitions(source, &definitions, &problems) &&
         assemble(&definitions, words, &problems, used);
}

}  // namespace

std::string list_file(const std::vector<int32_t>& words, const Definitions& read, bool* exact) {
  std::vector<int32_t> again;
  std::vector<bool> used;
  std::string text = list_definitions(read);
  // Blocks may move when assembled without positions. Only if every word still matches is the
  // shorter text enough.
  if (assemble_listing(text, &again, &used) && again == words) {
    *exact = true;
    return text;
  }
  // A copy, because the data runs found below are added to it.
  Definitions as_read = read;
  text = list_definitions(as_read, ListedLayout::as_read);
  if (assemble_listing(text, &again, &used)) {
    // The words that nothing of the listing holds become data lines.
    for (size_t i = 0; i < words.size(); ++i) {
      // The given length can pad the words beyond what `used` covers, so the index is checked
      // first; words past its end count as not held.
      const bool held = i < used.size() && used[i];
      // Zeros are skipped because gaps and the padded end are filled with zeros anyway. A zero
      // also breaks a run, as the next word no longer follows directly.
      if (held || words[i] == 0) continue;
      // Fetched anew for each word, since emplace_back may move the runs and leave an older
      // pointer invalid.
      DataRun* last = as_read.data.empty() ? nullptr : &as_read.data.back();
      const bool extends = last != nullptr && static_cast<size_t>(last->at) + last->words.size() == i &&
                           last->words.size() < DATA_LINE_WORDS;
      // Ten unheld nonzero words from 600 on become a run of eight at 600 and one of two at 608.
      if (!extends) last = &as_read.data.emplace_back(DataRun{static_cast<int64_t>(i), {}, 0});
      last->words.push_back(words[i]);
    }
    text = list_definitions(as_read, ListedLayout::as_read);
  }
  *exact = assemble_listing(text, &again, &used) && again == words;
  return text;
}

}  // namespace lang
