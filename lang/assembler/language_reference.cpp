/*
 * Renders the definitions, the compiler's messages and the grammar items as Markdown tables, then
 * splices them into pages between marks. reference_parts builds the tables as strings, keyed by
 * the name a page puts in its marks; fill_generated_parts copies a page and swaps those strings
 * in. The two share only that map, so a caller can build it once and fill several pages from it.
 * Filling a page that is already current gives the same text back, which lets a caller find a
 * stale page by comparing.
 */
#include "language_reference.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include "compiler/messages/vanter.h"
#include "definitions_layout.h"
#include "definitions_source.h"
#include "grammar_items.h"

namespace lang {

namespace {

// The message table stops just below the compiler's internal errors.
constexpr int32_t LAST_MESSAGE = COMPILE_ERROR_INTERNAL_FIRST - 1;

// Matched byte for byte, including the blank after "generated": the name is exactly what lies
// between that blank and MARK_CLOSE.
const std::string BEGIN_MARK = "<!-- BEGIN generated ";
const std::string END_MARK = "<!-- END generated ";
const std::string MARK_CLOSE = " -->";

// What the generate items of an entry's grammar give back, in words.
std::string result_of(const Entry& e) {
  Block block;
  std::vector<Problem> ignored;
  resolve_grammar(e.grammar, &block, &ignored);
  // A set, so a kind generated on several paths is told once, and the kinds come out in ascending
  // order whatever the order of the items.
  std::set<int32_t> kinds;
  bool handler = false;
  for (const int32_t word : block.words) {
    const ItemFields f = item_fields(word);
    if (f.code == ITEM_GENERATE) kinds.insert(f.a2);
    if (f.code == ITEM_HANDLER) handler = true;
  }
  // A statement handler decides alone: any generate kinds found beside it are not told. With
  // neither handler nor generate item the result is empty.
  if (handler) return "statement";
  std::string text;
  const auto add = [&text](const char* words) {
    text += (text.empty() ? "" : "; ") + std::string(words);
  };
  for (const int32_t kind : kinds) {
    switch (kind) {
      case 0: add("statement"); break;
      case 1: add("number"); break;
      case 2: add("entity"); break;
      case 3: add("string"); break;
      case 4: add("12 numbers"); break;
      case 5: add("3 numbers"); break;
      case 7: add("fills an entity array"); break;
      case 8: add("fills a numeric array"); break;
      case 9: add("fills a string array"); break;
      case 34:
      case 35:
      case 37: add("written when on the left of \"=\""); break;
      default: add("other"); break;
    }
  }
  return text;
}

// A bare "|" would end the table cell, so "A|B" becomes "A\|B".
std::string cell(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

// The first "#|" line of an entry is its syntax, the later ones its description; an entry without
// any is shown by its name.
std::string syntax_of(const Entry& e) { return e.doc.empty() ? e.name : e.doc.front(); }

std::string description_of(const Entry& e) {
  std::string text;
  for (size_t i = 1; i < e.doc.size(); ++i) text += (text.empty() ? "" : " ") + e.doc[i];
  return text;
}

// The sign of a code marks an interactive entry, so -12 reads "12 (interactive)".
std::string code_text(const Entry& e) {
  const int32_t code = static_cast<int32_t>(std::abs(int64_t{e.code}));
  return std::to_string(code) + (e.code < 0 ? " (interactive)" : "");
}

// dim2 packs two fields: the access in its low 8 bits, the kind above them. 515 (0x203) is kind 2
// with access 3. dim3 matters only for arrays, as their count.
std::string kind_text(const Entry& e) {
  const int32_t kind = e.dim2 >> 8;
  std::string text(gpa_kind_name(kind));
  if (kind == GPA_ARRAY) text += " of " + std::to_string(e.dim3);
  return text;
}

// The programmer's tables: what each entry is written as, gives and does.
std::string vocabulary(const Definitions& d) {
  std::ostringstream out;
  // A value no section name is expected to have, so the first entry opens a heading even when its
  // section is empty.
  std::string section = "\x01";
  for (const Entry& e : d.entries) {
    // Only a change from the previous entry is seen, so a section resumed later gets a second
    // heading. Its first entry picks the columns: GPA symbols (four) and other entries (three)
    // need separate sections.
    if (e.section != section) {
      section = e.section;
      out << "\n### " << (section.empty() ? "Other entries" : section) << "\n\n";
      if (e.type == TYPE_GPA) out << "| Symbol | Access | Kind | Description |\n|---|---|---|---|\n";
      else out << "| Syntax | Gives | Description |\n|---|---|---|\n";
    }
    if (e.type == TYPE_GPA) {
      out << "| `" << cell(syntax_of(e)) << "` | " << gpa_access_name(e.dim2 & 0xFF) << " | "
          << kind_text(e) << " | " << cell(description_of(e)) << " |\n";
      continue;
    }
    std::string gives = e.has_grammar ? result_of(e) : "";
    if (e.type == TYPE_DECLARATION) gives = "declaration";
    if (e.type == TYPE_OPERATOR) gives = "condition";
    // Relies on the word "written" in the text result_of gives for kinds 34, 35 and 37; rewording
    // it there changes what is told here.
    if (e.type == TYPE_EDA)
      gives = gives.find("written") != std::string::npos ? "read and write" : "read only";
    // Comes last because the assignments above replace the text rather than add to it.
    if (e.code < 0) gives += " (interactive)";
    out << "| `" << cell(syntax_of(e)) << "` | " << gives << " | " << cell(description_of(e)) << " |\n";
  }
  return out.str();
}

// The implementer's table: every record of the source with the fields the file holds.
std::string codes(const Definitions& d) {
  std::ostringstream out;
  out << "\n| Entry | Type | Code | Class | Grammar |\n|---|---|---|---|---|\n";
  for (const Entry& e : d.entries) {
    // Names in a name space other than 0 are shown with a leading "&".
    const bool symbol = name_space(e) != 0;
    std::string grammar = e.has_grammar ? "yes" : "";
    if (e.type == TYPE_GPA) grammar = std::string(gpa_access_name(e.dim2 & 0xFF)) + " " + kind_text(e);
    out << "| `" << (symbol ? "&" : "") << e.name << "` | " << e.type << " | " << code_text(e) << " | "
        << e.record_class << " | " << grammar << " |\n";
  }
  return out.str();
}

// What the message table alone cannot say of a message: that no source reaches it, or
// where it is reported.
struct MessageNote {
  int32_t number;
  const char* note;
};
constexpr const char* UNREACHED = "No source reaches it.";
constexpr const char* AT_THE_END = "Found at the end of the program: reported at its last line.";
constexpr MessageNote MESSAGE_NOTES[] = {
    {31, UNREACHED},
    {32, UNREACHED},
    {63, AT_THE_END},
    {65, AT_THE_END},
    {86, AT_THE_END},
    {87, "No source reaches it: 500 blocks take the 1000 labels first (109)."},
    {104, "Also shown for a fault inside the compiler."},
    {106, "No source reaches it short of 2^31 words of program."},
    {110, UNREACHED},
};

// An empty note leaves the cell blank; most messages need none.
std::string note_of(int32_t number) {
  for (const MessageNote& n : MESSAGE_NOTES)
    if (n.number == number) return n.note;
  return "";
}

std::string messages() {
  std::ostringstream out;
  out << "\n| Number | Message | Note |\n|---|---|---|\n";
  for (int32_t number = 1; number <= LAST_MESSAGE; ++number) {
    const std::string_view text = compile_error_text(number);
    // Numbers without a text get no row, so the table may skip numbers.
    if (text.empty()) continue;
    // A line break inside a message would cut the table row in two.
    std::string flat;
    for (const char c : text)
      if (c != '\n' && c != '\t') flat += c;
    out << "| " << number << " | " << cell(flat) << " | " << note_of(number) << " |\n";
  }
  return out.str();
}

// The handler and machine code names are spelled out here, apart from the HANDLERS and VM_CODES
// tables, so a change there must be repeated here.
std::string argument_text(ItemForm form) {
  switch (form) {
    case ItemForm::none: return "";
    case ItemForm::number16: return "N (0 to 65535)";
    case ItemForm::signed16: return "N (-32768 to 32767)";
    case ItemForm::label: return "LABEL";
    case ItemForm::register16: return "Rr";
    case ItemForm::entry_code: return "NAME or code";
    case ItemForm::sub_grammar: return "K (1 to 100)";
    case ItemForm::handler: return "DO, CALL, RETURN, IFTHEN, ELSE, ENDIF or ELSEIF";
    case ItemForm::vm_code: return "EDAR, PNS, EDARS or EDAWS";
    case ItemForm::register_value: return "Rr V (0 to 255)";
    case ItemForm::register_count: return "Rr N";
    case ItemForm::two_counts: return "LOW HIGH";
    case ItemForm::count_kind: return "N KIND";
    case ItemForm::register_pair: return "Rr Rs";
    case ItemForm::width_value: return "WIDTH V";
    case ItemForm::width_register: return "WIDTH Rr";
  }
  return "";
}

std::string items() {
  std::ostringstream out;
  out << "\n| Item | Code | Arguments |\n|---|---|---|\n";
  for (int32_t code = 1; code <= ITEM_CODE_LAST; ++code) {
    // Every code from 1 to ITEM_CODE_LAST must have an item, since the result is used without a
    // test.
    const auto item = item_by_code(code);
    out << "| `" << item->mnemonic << "` | " << code << " | " << argument_text(item->form) << " |\n";
  }
  out << "\nResult kinds of `generate`:";
  for (size_t i = 0; i < RESULT_KIND_COUNT; ++i)
    out << (i == 0 ? " " : ", ") << "`" << RESULT_KINDS[i].name << "` (" << RESULT_KINDS[i].number << ")";
  out << ".\n";
  return out.str();
}

}  // namespace

std::map<std::string, std::string> reference_parts(const Definitions& definitions) {
  return {{"vocabulary", vocabulary(definitions)},
          {"messages", messages()},
          {"codes", codes(definitions)},
          {"items", items()}};
}

// On failure `filled` may hold the pages's beginning only, so use it only after true.
bool fill_generated_parts(const std::string& page, const std::map<std::string, std::string>& parts,
                          std::string* filled, std::string* problem) {
  filled->clear();
  size_t at = 0;
  for (;;) {
    const size_t begin = page.find(BEGIN_MARK, at);
    if (begin == std::string::npos) break;
    const size_t name_at = begin + BEGIN_MARK.size();
    const size_t name_end = page.find(MARK_CLOSE, name_at);
    const size_t line_end = page.find('\n', name_at);
    if (name_end == std::string::npos || line_end == std::string::npos) {
      *problem = "a BEGIN mark is cut short";
      return false;
    }
    // A mark not closed on its own line yields a name with a line break in it, which matches no
    // part and is refused below.
    const std::string name = page.substr(name_at, name_end - name_at);
    const auto part = parts.find(name);
    if (part == parts.end()) {
      *problem = "no generated part is named \"" + name + "\"";
      return false;
    }
    const std::string end_line = END_MARK + name + MARK_CLOSE;
    const size_t end = page.find(end_line, line_end);
    if (end == std::string::npos) {
      *problem = "the part \"" + name + "\" has no END mark";
      return false;
    }
    *filled += page.substr(at, line_end + 1 - at) + part->second;
    // Resumes at the END mark, not after it, so the mark is copied with the next stretch of page.
    // Old text between the marks is never copied or searched for further BEGIN marks.
    at = end;
  }
  *filled += page.substr(at);
  return true;
}

}  // namespace lang
