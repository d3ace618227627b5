/*
 * Tests parsed definitions against the compiler's rules and gathers a line and a message for what
 * it refuses, instead of stopping at the first fault. Checker takes the sub-grammars first,
 * because the grammars of entries are checked against the resolved blocks it keeps, then the
 * records, then the entries' grammars. check_fixed_entries asks the opposite question: whether the
 * entries the compiler relies on are there at all. read_checked_source parses a source and runs
 * both over one problem list.
 */
#include "definitions_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <span>

#include "compiler/codegen/codegen.h"
#include "definitions_layout.h"
#include "definitions_source.h"
#include "grammar_check.h"
#include "grammar_items.h"

namespace lang {

namespace {

// Codes whose entries the compiler treats by their code.
struct FixedRole {
  int32_t code;
  int32_t type;
  const char* what;
};
// Three checks read this table: check_records demands the type given here for a code, the PROC
// test takes a declaration whose code is absent here for PROC, and check_fixed_entries demands an
// entry of each code. A row added here changes all three.
constexpr FixedRole FIXED_ROLES[] = {
    {200, TYPE_DECLARATION, "NUMBER"},
    {201, TYPE_DECLARATION, "ENTITY"},
    {202, TYPE_DECLARATION, "STRING"},
    {203, TYPE_DECLARATION, "DATA"},
    {1028, TYPE_DECLARATION, "the options statement"},
    {197, 6, "CALL"},
    {198, -7, "DO"},
    {179, -8, "the logical IF"},
    {499, -8, "IFTHEN"},
    {1026, -8, "ELSEIF"},
};

// Handler h may only be run by the entry whose code the handler emits.
constexpr int32_t HANDLER_CODES[] = {0, 198, 197, 181, 499, 1024, 1025, 1026};

// Codes the code generator emits itself as GPA access codes.
constexpr int32_t RESERVED_CODES[] = {233, 234, 244, 245};

constexpr int32_t FIRST_CALL_CODE = 100;
constexpr long LOADED_ENTRIES = 3640;            // the definitions table's size
constexpr int32_t EDA_NO_STATEMENT_FIRST = 100;  // EDA codes that may not begin a statement
constexpr int32_t EDA_NO_STATEMENT_LAST = 2046;
constexpr int32_t CODE_TWELVE = 151;
constexpr int32_t GPA_PI = 1100;
constexpr int32_t GPA_ZERO_FIRST = 1101;
constexpr int32_t GPA_ZERO_LAST = 1102;

constexpr int32_t KIND_VECTOR12 = 4;
constexpr int32_t KIND_VECTOR3 = 5;
constexpr int32_t KIND_EDA_NUMBER = 34;
constexpr int32_t KIND_EDA_VECTOR = 35;
constexpr int32_t KIND_EDA_STRING = 37;

// A grammar that yields a result kind also needs a code of 100 or more, so of these ranges just
// 208 to 210 can pass both tests.
bool is_three_element_code(int32_t code) {
  return (code >= 50 && code <= 99) || (code >= 208 && code <= 210);
}

bool is_legal_name(const std::string& name) {
  // The casts to unsigned char are needed because std::isupper and std::isdigit are undefined for
  // a negative char, which a source byte above 127 can give.
  if (name.empty() || name.size() > NAME_LENGTH || !std::isupper(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
  });
}

// Records of the classes the compiler loads.
bool is_loaded(const Entry& e) {
  return e.record_class == CLASS_PLAIN || e.record_class == CLASS_SYMBOLS;
}

// Types whose entries the statement parser writes as calls: each needs a grammar.
bool is_called_type(const Entry& e) {
  // check_records uses the answer both ways: a called type without a grammar is refused, and so is
  // a grammar on a type that is not called.
  switch (e.type) {
    case 0:
    case 5:
    case 6:
    case 7:
    case -7:
    case -8:
    case -9: return true;
    case TYPE_EDA: return e.record_class == CLASS_SYMBOLS;
    case TYPE_OPERATOR: return e.code >= 7 && e.code <= 9;
    default: return false;
  }
}

class Checker {
 public:
  Checker(const Definitions& d, std::vector<Problem>* problems) : d_(d), problems_(problems) {}

  void run() {
    check_subs();
    check_records();
    for (const Entry& entry : d_.entries)
      if (entry.has_grammar) check_entry_grammar(entry);
  }

 private:
  const Definitions& d_;
  std::vector<Problem>* problems_;
  // Resolved blocks by sub-grammar number. A grammar that failed to resolve has no block here.
  std::map<int32_t, Block> subs_;
  // Numbers met so far, also those whose grammar did not resolve, so a second definition of such a
  // number is still reported.
  std::set<int32_t> sub_numbers_;

  void bad(int line, const std::string& message) { problems_->push_back({line, message}); }

  void check_subs() {
    for (const SubGrammar& sub : d_.subs) {
      if (sub.number < 1 || sub.number > SUB_GRAMMAR_COUNT) {
        bad(sub.grammar.line, "sub-grammar number " + std::to_string(sub.number) + " is not 1 to 100");
        continue;
      }
      if (!sub_numbers_.insert(sub.number).second) {
        bad(sub.grammar.line, "sub-grammar " + std::to_string(sub.number) + " defined twice");
        continue;
      }
      Block block;
      if (resolve_grammar(sub.grammar, &block, problems_)) subs_[sub.number] = block;
    }
    // A second pass, so that the checks see the blocks of all sub-grammars that resolved, whatever
    // their order in the source.
    for (const auto& [number, block] : subs_) {
      const SubGrammar* sub = nullptr;
      for (const SubGrammar& s : d_.subs)
        if (s.number == number) sub = &s;
      GrammarCheck grammars(d_, subs_, problems_);
      grammars.check_block(block, sub->grammar, true, "sub-grammar " + std::to_string(number));
      grammars.walk_sub(number, sub->grammar);
    }
  }

  void check_records() {
    std::set<std::pair<int, std::string>> names;
    // Two entries of one code would compile as one: the compiler tells an entry's call by
    // its code (plain entries, EDA and GPA symbols each have codes of their own).
    std::map<std::pair<int, int64_t>, const Entry*> codes;
    bool proc_seen = false;
    const auto loaded = std::count_if(d_.entries.begin(), d_.entries.end(), is_loaded);
    // More than 3640 loaded entries means more than 3640 entries in all, so the index used below
    // exists.
    if (loaded > LOADED_ENTRIES)
      bad(d_.entries[LOADED_ENTRIES].line,
          std::to_string(loaded) + " entries of classes 1 and 4: the compiler loads at most 3640");
    for (const Entry& e : d_.entries) {
      const int line = e.line;
      if (!is_legal_name(e.name))
        bad(line, "bad name " + quoted(e.name) + ": 1 to 6 upper-case letters or digits, a letter first");
      else if (!names.emplace(name_space(e), e.name).second)
        bad(line, "name " + quoted(e.name) + " defined twice");
      if (e.type == RECORDS_END) bad(line, "TYPE -1 would end the records");
      if (is_loaded(e)) {
        // Codes are compared by absolute value, so 198 and -198 clash within one name space. The
        // widening to int64_t is needed because the absolute value of the smallest int32_t does
        // not fit an int32_t. On a clash emplace keeps the earlier entry, which the message names.
        const auto [first, unique] =
            codes.emplace(std::pair(name_space(e), std::abs(int64_t{e.code})), &e);
        if (!unique)
          bad(line, "code " + std::to_string(std::abs(int64_t{e.code})) + " of " + quoted(e.name) +
                        " is already that of " + quoted(first->second->name) + " (line " +
                        std::to_string(first->second->line) + ")");
      }
      for (const FixedRole& role : FIXED_ROLES) {
        // Works from code to type: code -198 of a plain entry counts as 198 and must be of type
        // -7. An entry of type -7 with another code is not refused here.
        if (std::abs(int64_t{e.code}) == role.code && e.type != role.type && name_space(e) == 0)
          bad(line, "code " + std::to_string(role.code) + " is " + role.what + ": its type is " +
                        std::to_string(role.type));
      }
      if (e.type == TYPE_DECLARATION) {
        const bool fixed = std::any_of(std::begin(FIXED_ROLES), std::end(FIXED_ROLES),
                                       [&](const FixedRole& r) { return r.code == e.code; });
        // The first declaration with a code outside the table is taken as PROC; a later one is
        // refused even if its code differs.
        if (!fixed && proc_seen)
          bad(line, "a second PROC statement: declaration codes other than 200 to 203 and 1028 are PROC");
        if (!fixed) proc_seen = true;
      }
      if ((e.type == TYPE_EDA || e.type == TYPE_GPA) && e.record_class != CLASS_SYMBOLS)
        bad(line, "EDA and GPA symbols are of class 4");
      if (e.type == TYPE_OPERATOR && (e.code < 4 || e.code > 9))
        bad(line, "an operator name has the value 4 (prefix boolean), 5 or 6 (binary boolean) or 7 to 9");
      if (is_called_type(e) && !e.has_grammar)
        bad(line, "entry " + quoted(e.name) + " is called and needs a grammar");
      if (!is_called_type(e) && e.has_grammar)
        bad(line, "entry " + quoted(e.name) + " is never called: no grammar");
      if (name_space(e) == 2) check_gpa(e);
    }
  }

  void check_gpa(const Entry& e) {
    // dim2 packs two numbers: 0x0201 gives access 1 and kind 2. A negative dim2 gives a negative
    // kind, which the range test refuses.
    const int32_t access = e.dim2 & 0xFF;
    const int32_t kind = e.dim2 >> 8;
    if (access < GPA_READ || access > GPA_CONSTANT || kind < GPA_NUMERIC || kind > GPA_ARRAY)
      bad(e.line, "a GPA symbol's access is 1 to 4 and its kind 1 to 4");
    if ((kind == GPA_ARRAY) != (e.dim3 > 0))
      bad(e.line, "a GPA numeric array has an element count above 0, other GPA symbols none");
    if (access != GPA_CONSTANT) return;
    int32_t value = 0;
    if (kind != GPA_NUMERIC) bad(e.line, "a GPA constant is numeric");
    if (e.code != GPA_PI && e.code != GPA_ZERO_FIRST && e.code != GPA_ZERO_LAST &&
        !gpa_constant_value(e.code, &value))
      bad(e.line,
          "GPA constant " + std::to_string(e.code) + " has no value in the code generator's table");
  }

  void check_entry_grammar(const Entry& e) {
    Block block;
    if (!resolve_grammar(e.grammar, &block, problems_)) return;
    GrammarCheck grammars(d_, subs_, problems_);
    grammars.check_block(block, e.grammar, false, "the grammar of " + shortened(e.name));
    const std::set<int32_t> kinds = grammars.walk_main(block, e.grammar);
    const int32_t code = static_cast<int32_t>(std::abs(int64_t{e.code}));
    for (size_t i = 0; i < block.words.size(); ++i) {
      const ItemFields f = item_fields(block.words[i]);
      // resolve_grammar writes one word per item, so i is also the index of the source item whose
      // line is reported. Handler 3, for example, belongs to code 181 and is refused in the
      // grammar of code 197. The bounds on a1 keep the lookup inside the table, whose element 0 is
      // a filler.
      if (f.code == ITEM_HANDLER && f.a1 >= 1 && f.a1 <= 7 && HANDLER_CODES[f.a1] != code)
        bad(e.grammar.items[i].line,
            "handler " + std::string(name_by_number(f.a1, HANDLERS, HANDLER_COUNT)) +
                " belongs to the entry of code " + std::to_string(HANDLER_CODES[f.a1]));
    }
    if (!kinds.empty()) {
      if (code < FIRST_CALL_CODE || std::find(std::begin(RESERVED_CODES), std::end(RESERVED_CODES),
                                              code) != std::end(RESERVED_CODES))
        bad(e.line,
            "code " + std::to_string(code) +
                " cannot be emitted: codes of calls are 100 or more, and not 233, 234, 244 or 245");
    }
    for (const int32_t kind : kinds) {
      // Refused when just one side holds: code 300 with vector12, or code 151 with a grammar that
      // can give another kind. The kinds are tested singly, so one wrong kind among several is
      // enough.
      if ((kind == KIND_VECTOR12) != (code == CODE_TWELVE) &&
          (kind == KIND_VECTOR12 || code == CODE_TWELVE))
        bad(e.line, "code 151 and only code 151 gives a 12-element result (vector12)");
      // The parser counts a function's result by its code; an EDA item is never counted
      // as three (it has no code of 50 to 99 or 208 to 210 that a grammar could emit).
      if (name_space(e) == 0 && (kind == KIND_VECTOR3) != is_three_element_code(code) &&
          (kind == KIND_VECTOR3 || is_three_element_code(code)))
        bad(e.line, "codes 208 to 210 and only they give 3-element results (vector3)");
      const bool eda_target =
          kind == KIND_EDA_NUMBER || kind == KIND_EDA_VECTOR || kind == KIND_EDA_STRING;
      // With the lower bound of 100 above, this leaves codes from 2047 up for EDA symbols whose
      // grammar gives one of these kinds.
      if (eda_target &&
          (name_space(e) != 1 || (code >= EDA_NO_STATEMENT_FIRST && code <= EDA_NO_STATEMENT_LAST)))
        bad(e.line,
            "an EDA item to be written begins a statement: an EDA symbol of a code outside 100 to "
            "2046");
    }
  }
};

// The statements whose codes the compiler fixes besides FIXED_ROLES: the handlers' own.
constexpr FixedRole HANDLED_STATEMENTS[] = {
    {1024, 6, "ELSE"},
    {1025, 6, "ENDIF"},
    {181, 6, "RETURN"},
};

}  // namespace

bool check_fixed_entries(const Definitions& definitions, std::vector<Problem>* problems) {
  std::set<int32_t> codes;
  bool proc = false;
  for (const Entry& e : definitions.entries) {
    // A record the compiler does not load cannot stand in for a needed entry, so it does not count
    // as present.
    if (!is_loaded(e) || name_space(e) != 0) continue;
    const auto code = static_cast<int32_t>(std::abs(int64_t{e.code}));
    codes.insert(code);
    if (e.type == TYPE_DECLARATION &&
        std::none_of(std::begin(FIXED_ROLES), std::end(FIXED_ROLES),
                     [code](const FixedRole& r) { return r.code == code; }))
      proc = true;
  }
  std::string missing;
  const auto lacks = [&missing](const std::string& what) {
    missing += (missing.empty() ? "" : ", ") + what;
  };
  for (const std::span<const FixedRole> roles :
       {std::span<const FixedRole>(FIXED_ROLES), std::span<const FixedRole>(HANDLED_STATEMENTS)})
    for (const FixedRole& role : roles)
      if (codes.count(role.code) == 0)
        lacks(std::string(role.what) + " (" + std::to_string(role.code) + ")");
  if (!proc) lacks("PROC (a declaration of another code)");
  if (missing.empty()) return true;
  problems->push_back({0, "the language lacks entries that the compiler needs: " + missing});
  return false;
}

bool read_checked_source(std::istream& source, Definitions* definitions,
                         std::vector<Problem>* problems) {
  // A source that does not parse gets its parse problems alone, as the checks would judge
  // incomplete definitions.
  if (!parse_definitions(source, definitions, problems)) return false;
  // Both checks, so that a source is told all that is wrong with it at once.
  const bool grammars_run = check_definitions(*definitions, problems);
  return check_fixed_entries(*definitions, problems) && grammars_run;
}

bool check_definitions(const Definitions& definitions, std::vector<Problem>* problems) {
  // Problems already in the list neither count against this check nor move in the sort below.
  const size_t before = problems->size();
  Checker(definitions, problems).run();
  // Findings arrive in the order sub-grammars, records, grammars. Sorting puts them in source
  // order, and its stability keeps those of one line in the order found.
  std::stable_sort(problems->begin() + static_cast<ptrdiff_t>(before), problems->end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return problems->size() == before;
}

}  // namespace lang
