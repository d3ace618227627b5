#include "definitions_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "compiler/codegen/codegen.h"
#include "compiler/messages/vanter.h"
#include "definitions_layout.h"
#include "grammar_items.h"

namespace lang {

namespace {

// Codes whose entries the compiler treats by their code.
struct FixedRole {
  int32_t code;
  int32_t type;
  const char* what;
};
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

bool is_three_element_code(int32_t code) {
  return (code >= 50 && code <= 99) || (code >= 208 && code <= 210);
}

bool is_legal_name(const std::string& name) {
  if (name.empty() || name.size() > NAME_LENGTH ||
      !std::isupper(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) ||
           std::isdigit(static_cast<unsigned char>(c));
  });
}

// The name space a record is found in: plain names, &names of EDA symbols, &names of GPA
// symbols.
int name_space(const Entry& e) {
  if (e.record_class == CLASS_SYMBOLS && e.type == TYPE_EDA) return 1;
  if (e.record_class == CLASS_SYMBOLS && e.type == TYPE_GPA) return 2;
  return 0;
}

// Types whose entries the statement parser writes as calls: each needs a grammar.
bool is_called_type(const Entry& e) {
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

bool known_message(int32_t number) {
  return number >= 1 && !compile_error_text(compile_error_number(number)).empty();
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
  std::map<int32_t, Block> subs_;
  std::set<int32_t> sub_numbers_;

  void bad(int line, const std::string& message) { problems_->push_back({line, message}); }

  void check_subs() {
    for (const SubGrammar& sub : d_.subs) {
      if (sub.number < 1 || sub.number > SUB_GRAMMAR_COUNT) {
        bad(sub.grammar.line,
            "sub-grammar number " + std::to_string(sub.number) + " is not 1 to 100");
        continue;
      }
      if (!sub_numbers_.insert(sub.number).second) {
        bad(sub.grammar.line, "sub-grammar " + std::to_string(sub.number) + " defined twice");
        continue;
      }
      Block block;
      if (resolve_grammar(sub.grammar, &block, problems_)) subs_[sub.number] = block;
    }
    for (const auto& [number, block] : subs_) {
      const SubGrammar* sub = nullptr;
      for (const SubGrammar& s : d_.subs)
        if (s.number == number) sub = &s;
      check_block(block, sub->grammar, true, "sub-grammar " + std::to_string(number));
      GrammarPaths(*this, sub->grammar).walk_sub(number);
    }
  }

  void check_records() {
    std::set<std::pair<int, std::string>> names;
    bool proc_seen = false;
    const auto loaded = std::count_if(d_.entries.begin(), d_.entries.end(), [](const Entry& e) {
      return e.record_class == CLASS_PLAIN || e.record_class == CLASS_SYMBOLS;
    });
    if (loaded > LOADED_ENTRIES)
      bad(d_.entries[LOADED_ENTRIES].line,
          std::to_string(loaded) + " entries of classes 1 and 4: the compiler loads at most 3640");
    for (const Entry& e : d_.entries) {
      const int line = e.line;
      if (!is_legal_name(e.name))
        bad(line,
            "bad name \"" + e.name + "\": 1 to 6 upper-case letters or digits, a letter first");
      else if (!names.emplace(name_space(e), e.name).second)
        bad(line, "name \"" + e.name + "\" defined twice");
      if (e.type == RECORDS_END) bad(line, "TYPE -1 would end the records");
      for (const FixedRole& role : FIXED_ROLES) {
        if (std::abs(int64_t{e.code}) == role.code && e.type != role.type && name_space(e) == 0)
          bad(line, "code " + std::to_string(role.code) + " is " + role.what + ": its type is " +
                        std::to_string(role.type));
      }
      if (e.type == TYPE_DECLARATION) {
        const bool fixed = std::any_of(std::begin(FIXED_ROLES), std::end(FIXED_ROLES),
                                       [&](const FixedRole& r) { return r.code == e.code; });
        if (!fixed && proc_seen)
          bad(line,
              "a second PROC statement: declaration codes other than 200 to 203 and 1028 are PROC");
        if (!fixed) proc_seen = true;
      }
      if ((e.type == TYPE_EDA || e.type == TYPE_GPA) && e.record_class != CLASS_SYMBOLS)
        bad(line, "EDA and GPA symbols are of class 4");
      if (e.type == TYPE_OPERATOR && (e.code < 4 || e.code > 9))
        bad(line,
            "an operator name has the value 4 (prefix boolean), 5 or 6 (binary boolean) or 7 to 9");
      if (is_called_type(e) && !e.has_grammar)
        bad(line, "entry \"" + e.name + "\" is called and needs a grammar");
      if (!is_called_type(e) && e.has_grammar)
        bad(line, "entry \"" + e.name + "\" is never called: no grammar");
      if (name_space(e) == 2) check_gpa(e);
    }
  }

  void check_gpa(const Entry& e) {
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

  void check_block(const Block& block, const Grammar& grammar, bool sub, const std::string& what) {
    const auto line_of = [&](size_t i) {
      return i < grammar.items.size() ? grammar.items[i].line : grammar.line;
    };
    const auto count = static_cast<int32_t>(block.words.size());
    if (count == 0) bad(grammar.line, what + " has no items");
    if (count > AREA_ITEMS)
      bad(grammar.line, what + " has " + std::to_string(count) + " items, more than 100");
    if (block.jumps.size() > static_cast<size_t>(AREA_JUMPS))
      bad(grammar.line,
          what + " has " + std::to_string(block.jumps.size()) + " jump-table words, more than 20");
    for (const int32_t target : block.jumps)
      if (target < 1 || target > count)
        bad(grammar.line, what + ": jump target " + std::to_string(target) + " lies outside it");
    for (size_t i = 0; i < block.words.size(); ++i) check_item(block, i, line_of(i), sub);
  }

  void check_register(int32_t r, int line) {
    if (r < 1 || r > REGISTERS) bad(line, "register R" + std::to_string(r) + " is not R1 to R15");
  }

  void check_item(const Block& block, size_t i, int line, bool sub) {
    const int32_t word = block.words[i];
    const ItemFields f = item_fields(word);
    if (f.code > ITEM_CODE_LAST)
      return bad(line, "item code " + std::to_string(f.code) + " is above 43");
    if (item_word(f.code, f.a1, f.a2) != word)
      return bad(line, "item word " + std::to_string(word) + " has bits its item does not use");
    if (f.code == 0) return bad(line, "item code 0 accepts no operand");
    const auto next = [&](size_t k) -> std::optional<ItemFields> {
      if (i + k >= block.words.size()) return std::nullopt;
      return item_fields(block.words[i + k]);
    };
    switch (f.code) {
      case ITEM_RETURN:
        if (!sub) bad(line, "\"return\" outside a sub-grammar");
        break;
      case ITEM_DEFINITIONS_VALUE:
        if (std::none_of(d_.entries.begin(), d_.entries.end(), [&](const Entry& e) {
              return name_space(e) == 0 && std::abs(int64_t{e.code}) == f.a1;
            }))
          bad(line, "item \"keyword\" names no entry's code " + std::to_string(f.a1));
        break;
      case ITEM_SUB_GRAMMAR:
        if (sub)
          bad(line, "a sub-grammar cannot call a sub-grammar");
        else if (subs_.count(f.a1) == 0)
          bad(line, "sub-grammar " + std::to_string(f.a1) + " is not defined");
        break;
      case ITEM_HANDLER:
        if (sub) bad(line, "a handler runs from a main grammar only");
        if (f.a1 < 1 || f.a1 > 7) bad(line, "handler " + std::to_string(f.a1) + " is not 1 to 7");
        break;
      case ITEM_JUMP:
      case ITEM_OPTIONAL:
        if (f.a1 < 1 || f.a1 > static_cast<int32_t>(block.jumps.size()))
          bad(line, "jump-table slot outside the table");
        if (f.code == ITEM_OPTIONAL) {
          const auto n = next(1);
          if (!n || !(is_operand_class(n->code) ||
                      (n->code >= ITEM_COUNT_NUMERIC && n->code <= ITEM_COUNT_STRING) ||
                      n->code == ITEM_RELATION || n->code == ITEM_TEST_NEXT))
            bad(line,
                "\"optional\" is followed by an operand class, a count, \"relation\" or "
                "\"nextis\"");
        }
        break;
      case 20:
      case ITEM_RELATION:
      case 31:
      case 32:
      case ITEM_COUNT_STRING:
      case ITEM_APPEND_REGISTER:
      case 25:
      case 26:
      case 28:
      case 29: check_register(f.a1, line); break;
      case 27:
        check_register(f.a1, line);
        check_register(f.a2, line);
        break;
      case ITEM_ALTERNATIVES:
        check_register(f.a1, line);
        if (f.a2 < 1) bad(line, "\"alternatives\" needs at least one class");
        for (int32_t k = 1; k <= f.a2; ++k) {
          const auto n = next(static_cast<size_t>(k));
          if (!n || !is_plain_operand_class(n->code)) {
            bad(line,
                "\"alternatives\" is followed by " + std::to_string(f.a2) + " operand classes");
            break;
          }
        }
        break;
      case ITEM_REPETITION: {
        const auto n = next(1);
        if (!n || !is_plain_operand_class(n->code))
          bad(line, "\"repeat\" is followed by an operand class");
        if (f.a2 < 1 || f.a1 > f.a2) bad(line, "\"repeat\" needs 1 <= high and low <= high");
        break;
      }
      case ITEM_GENERATE:
        if (f.a1 > REGISTERS) bad(line, "generate emits at most 15 registers");
        if (name_by_number(f.a2, RESULT_KINDS, RESULT_KIND_COUNT).empty())
          bad(line, "result kind " + std::to_string(f.a2) + " is not known");
        break;
      case ITEM_PACK_VALUE:
      case ITEM_PACK_REGISTER:
        if (f.a1 < 1 || f.a1 > PACK_BITS)
          bad(line, "pack width " + std::to_string(f.a1) + " is not 1 to 16");
        if (f.code == ITEM_PACK_REGISTER)
          check_register(f.a2, line);
        else if (f.a1 < PACK_BITS && (f.a2 >> f.a1) != 0)
          bad(line, "value " + std::to_string(f.a2) + " does not fit its width");
        break;
      case ITEM_TEST_NEXT:
        if (!next(1)) bad(line, "\"nextis\" is followed by the item it tests for");
        break;
      case ITEM_EMIT_CODE:
        if (f.a1 != 62 && f.a1 != 64 && f.a1 != 71 && f.a1 != 72)
          bad(line, "\"emit\" emits only EDAR, PNS, EDARS or EDAWS");
        break;
      case ITEM_ERROR:
        if (!known_message(f.a1)) bad(line, "error " + std::to_string(f.a1) + " has no message");
        break;
      default: break;
    }
  }

  // Walks every path of a grammar (into its sub-grammars and back) with the words it
  // collects, so no path overfills the output or runs off the end.
  class GrammarPaths {
   public:
    GrammarPaths(Checker& checker, const Grammar& grammar) : c_(checker), grammar_(grammar) {}

    void walk_main(const Block& block) {
      main_ = &block;
      visit({0, 1, 0, 0, false, 0});
    }
    void walk_sub(int32_t number) { visit({number, 1, 0, 0, false, 0}); }
    const std::set<int32_t>& result_kinds() const { return kinds_; }

   private:
    struct State {
      int32_t sub;        // the sub-grammar in use, 0 the main grammar
      int32_t ip;         // 1-based in the block in use
      int32_t return_ip;  // in the main grammar, 0 none
      int32_t collected;
      bool packing;
      int32_t cursor;
      auto key() const { return std::tuple(sub, ip, return_ip, collected, packing, cursor); }
    };
    Checker& c_;
    const Grammar& grammar_;
    const Block* main_ = nullptr;
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t, bool, int32_t>> seen_;
    std::set<std::string> told_;
    std::set<int32_t> kinds_;

    void tell(const std::string& message) {
      if (told_.insert(message).second) c_.bad(grammar_.line, message);
    }
    const Block& block_of(const State& s) const { return s.sub == 0 ? *main_ : c_.subs_.at(s.sub); }

    void visit(State s) {
      std::vector<State> pending{s};
      while (!pending.empty()) {
        State state = pending.back();
        pending.pop_back();
        if (!seen_.insert(state.key()).second) continue;
        step(state, &pending);
      }
    }

    void append(State* s, int32_t n, std::vector<State>* pending) {
      s->collected += n;
      if (s->collected > COLLECTED_WORDS) return tell("a path collects more than 42 words");
      pending->push_back(*s);
    }

    void step(State s, std::vector<State>* pending) {
      const Block& block = block_of(s);
      if (s.ip < 1 || s.ip > static_cast<int32_t>(block.words.size()))
        return tell(
            "a path runs past the last item without generate, a handler, an error or a return");
      const ItemFields f = item_fields(block.words[static_cast<size_t>(s.ip - 1)]);
      State n = s;
      n.ip = s.ip + 1;
      const auto target = [&](int32_t slot) {
        State t = s;
        t.ip = slot >= 1 && slot <= static_cast<int32_t>(block.jumps.size())
                   ? block.jumps[static_cast<size_t>(slot - 1)]
                   : 0;
        return t;
      };
      switch (f.code) {
        case ITEM_RETURN:
          if (s.sub == 0 || s.return_ip == 0) return;  // a sub-grammar walked on its own ends here
          n.sub = 0;
          n.ip = s.return_ip;
          n.return_ip = 0;
          return pending->push_back(n);
        case ITEM_SUB_GRAMMAR: {
          if (s.sub != 0 || c_.subs_.count(f.a1) == 0) return;
          n.sub = f.a1;
          n.return_ip = s.ip + 1;
          n.ip = 1;
          return pending->push_back(n);
        }
        case ITEM_HANDLER: return;
        case ITEM_GENERATE:
          if (s.collected + f.a1 > EMITTED_WORDS) tell("a path emits more than 48 words");
          kinds_.insert(f.a2);
          return;
        case ITEM_ERROR: return;
        case ITEM_JUMP: return pending->push_back(target(f.a1));
        case ITEM_OPTIONAL:
          pending->push_back(target(f.a1));
          n.ip = s.ip + 2;
          return pending->push_back(n);
        case ITEM_ALTERNATIVES: n.ip = s.ip + 1 + f.a2; return pending->push_back(n);
        case ITEM_REPETITION: n.ip = s.ip + 2; return pending->push_back(n);
        case ITEM_APPEND_WORD:
        case ITEM_APPEND_REGISTER: return append(&n, 1, pending);
        case ITEM_PACK_VALUE:
        case ITEM_PACK_REGISTER: {
          const bool fresh = !s.packing || s.cursor + f.a1 > PACK_BITS;
          n.packing = true;
          n.cursor = (fresh ? 0 : s.cursor) + f.a1;
          return append(&n, fresh ? 1 : 0, pending);
        }
        default:
          if (f.code > ITEM_CODE_LAST) return;
          return pending->push_back(n);
      }
    }
  };

  void check_entry_grammar(const Entry& e) {
    Block block;
    if (!resolve_grammar(e.grammar, &block, problems_)) return;
    check_block(block, e.grammar, false, "the grammar of " + e.name);
    GrammarPaths paths(*this, e.grammar);
    paths.walk_main(block);
    const int32_t code = static_cast<int32_t>(std::abs(int64_t{e.code}));
    for (size_t i = 0; i < block.words.size(); ++i) {
      const ItemFields f = item_fields(block.words[i]);
      if (f.code == ITEM_HANDLER && f.a1 >= 1 && f.a1 <= 7 && HANDLER_CODES[f.a1] != code)
        bad(e.grammar.items[i].line,
            "handler " + std::string(name_by_number(f.a1, HANDLERS, HANDLER_COUNT)) +
                " belongs to the entry of code " + std::to_string(HANDLER_CODES[f.a1]));
    }
    const std::set<int32_t>& kinds = paths.result_kinds();
    if (!kinds.empty()) {
      if (code < FIRST_CALL_CODE || std::find(std::begin(RESERVED_CODES), std::end(RESERVED_CODES),
                                              code) != std::end(RESERVED_CODES))
        bad(e.line,
            "code " + std::to_string(code) +
                " cannot be emitted: codes of calls are 100 or more, and not 233, 234, 244 or 245");
    }
    for (const int32_t kind : kinds) {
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
      if (eda_target &&
          (name_space(e) != 1 || (code >= EDA_NO_STATEMENT_FIRST && code <= EDA_NO_STATEMENT_LAST)))
        bad(e.line,
            "an EDA item to be written begins a statement: an EDA symbol of a code outside 100 to "
            "2046");
    }
  }
};

}  // namespace

bool check_definitions(const Definitions& definitions, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  Checker(definitions, problems).run();
  std::stable_sort(problems->begin() + static_cast<ptrdiff_t>(before), problems->end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return problems->size() == before;
}

}  // namespace lang
