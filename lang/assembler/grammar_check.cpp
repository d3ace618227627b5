/*
 * Checks an assembled grammar in two ways. check_block looks at sizes, jump targets and each item
 * by itself with the items right after it; GrammarPaths then follows the control flow through
 * jumps, optional parts and sub-grammar calls, counting the words a path collects. Both look up
 * sub-grammars in subs_, which must therefore be filled before any check. Problems are reported
 * through bad, and walk_main also returns the result kinds that its paths can generate.
 */
#include "grammar_check.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "compiler/messages/vanter.h"
#include "definitions_check.h"
#include "grammar_items.h"

namespace lang {

namespace {

bool known_message(int32_t number) {
  return number >= 1 && !compile_error_text(compile_error_number(number)).empty();
}

}  // namespace

void GrammarCheck::check_block(const Block& block, const Grammar& grammar, bool sub,
                               const std::string& what) {
  // Words and source items share their index, so a word's problem is told at its item's line; an
  // index past the items falls back to the grammar's line.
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
  // Targets count from 1: in a block of five items 1 to 5 are good, 0 and 6 are not.
  for (const int32_t target : block.jumps)
    if (target < 1 || target > count)
      bad(grammar.line, what + ": jump target " + std::to_string(target) + " lies outside it");
  for (size_t i = 0; i < block.words.size(); ++i) check_item(block, i, line_of(i), sub);
}

void GrammarCheck::check_register(int32_t r, int line) {
  if (r < 1 || r > REGISTERS) bad(line, "register R" + std::to_string(r) + " is not R1 to R15");
}

void GrammarCheck::check_item(const Block& block, size_t i, int line, bool sub) {
  const int32_t word = block.words[i];
  const ItemFields f = item_fields(word);
  if (f.code > ITEM_CODE_LAST) return bad(line, "item code " + std::to_string(f.code) + " is above 43");
  // Packs the decoded fields again and compares: a bit that the item's layout leaves out is lost
  // on the way, so the words differ.
  if (item_word(f.code, f.a1, f.a2) != word)
    return bad(line, "item word " + std::to_string(word) + " has bits its item does not use");
  if (f.code == 0) return bad(line, "item code 0 accepts no operand");
  // Gives the item k places on, or nothing past the end of the block, so the rules about following
  // items need no bounds test of their own.
  const auto next = [&](size_t k) -> std::optional<ItemFields> {
    if (i + k >= block.words.size()) return std::nullopt;
    return item_fields(block.words[i + k]);
  };
  switch (f.code) {
    case ITEM_RETURN:
      if (!sub) bad(line, "\"return\" outside a sub-grammar");
      break;
    case ITEM_DEFINITIONS_VALUE:
      // Matches the way the source reader stores these items, as the absolute value of the code,
      // widened first so that the lowest 32-bit integer is handled too.
      if (std::none_of(d_.entries.begin(), d_.entries.end(), [&](const Entry& e) {
            return name_space(e) == 0 && std::abs(int64_t{e.code}) == f.a1;
          }))
        bad(line, "item \"keyword\" names no entry's code " + std::to_string(f.a1));
      break;
    case ITEM_SUB_GRAMMAR:
      // A path state holds a single return position, so calls go one level deep.
      if (sub) bad(line, "a sub-grammar cannot call a sub-grammar");
      else if (subs_.count(f.a1) == 0)
        bad(line, "sub-grammar " + std::to_string(f.a1) + " is not defined");
      break;
    case ITEM_HANDLER:
      if (sub) bad(line, "a handler runs from a main grammar only");
      if (f.a1 < 1 || f.a1 > 7) bad(line, "handler " + std::to_string(f.a1) + " is not 1 to 7");
      break;
    case ITEM_JUMP:
    case ITEM_OPTIONAL:
      // Slots count from 1, so with an empty table every slot is refused.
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
      // Looks at the a2 items after this one and stops at the first that is missing or of another
      // sort, so the message comes once.
      for (int32_t k = 1; k <= f.a2; ++k) {
        const auto n = next(static_cast<size_t>(k));
        if (!n || !is_plain_operand_class(n->code)) {
          bad(line, "\"alternatives\" is followed by " + std::to_string(f.a2) + " operand classes");
          break;
        }
      }
      break;
    case ITEM_REPETITION: {
      const auto n = next(1);
      if (!n || !is_plain_operand_class(n->code)) bad(line, "\"repeat\" is followed by an operand class");
      // a1 is the low count and a2 the high one; low may be 0, but high must be at least 1.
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
      if (f.code == ITEM_PACK_REGISTER) check_register(f.a2, line);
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
class GrammarCheck::GrammarPaths {
 public:
  GrammarPaths(GrammarCheck& checker, const Grammar& grammar) : c_(checker), grammar_(grammar) {}

  void walk_main(const Block& block) {
    main_ = &block;
    visit({0, 1, 0, 0, false, 0});
  }
  // With no return position set, the sub-grammar's "return" ends the path, so main_ may stay null
  // here. The number must be in subs_, as block_of uses at, which throws for a missing key.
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
    // The fill of the output is part of the key, so an item reached again with another word count
    // is walked again. The walk still ends: a loop that collects words runs into the limit, and
    // one that does not comes back to a state already seen.
    auto key() const { return std::tuple(sub, ip, return_ip, collected, packing, cursor); }
  };
  GrammarCheck& c_;
  const Grammar& grammar_;
  const Block* main_ = nullptr;
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t, bool, int32_t>> seen_;
  std::set<std::string> told_;
  std::set<int32_t> kinds_;

  // Many paths can meet the same problem; each message is told once per walk, at the line of the
  // grammar the walk began with, even if it arose inside a sub-grammar.
  void tell(const std::string& message) {
    if (told_.insert(message).second) c_.bad(grammar_.line, message);
  }
  const Block& block_of(const State& s) const { return s.sub == 0 ? *main_ : c_.subs_.at(s.sub); }

  void visit(State s) {
    std::vector<State> pending{s};
    while (!pending.empty()) {
      State state = pending.back();
      pending.pop_back();
      // The second member of insert's result is false when the key was there already.
      if (!seen_.insert(state.key()).second) continue;
      step(state, &pending);
    }
  }

  void append(State* s, int32_t n, std::vector<State>* pending) {
    s->collected += n;
    // A path over the limit is told and dropped, which also bounds loops that append.
    if (s->collected > COLLECTED_WORDS) return tell("a path collects more than 42 words");
    pending->push_back(*s);
  }

  void step(State s, std::vector<State>* pending) {
    const Block& block = block_of(s);
    if (s.ip < 1 || s.ip > static_cast<int32_t>(block.words.size()))
      return tell("a path runs past the last item without generate, a handler, an error or a return");
    const ItemFields f = item_fields(block.words[static_cast<size_t>(s.ip - 1)]);
    State n = s;
    n.ip = s.ip + 1;
    const auto target = [&](int32_t slot) {
      State t = s;
      // A slot outside the table gives position 0, which the range test at the start of step
      // catches.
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
        // Both cases are already told by check_item, so the path just ends.
        if (s.sub != 0 || c_.subs_.count(f.a1) == 0) return;
        n.sub = f.a1;
        n.return_ip = s.ip + 1;
        n.ip = 1;
        return pending->push_back(n);
      }
      case ITEM_HANDLER: return;
      case ITEM_GENERATE:
        // Counts the collected words plus the registers that generate adds: 42 and 6 make 48 and
        // pass, 42 and 7 do not.
        if (s.collected + f.a1 > EMITTED_WORDS) tell("a path emits more than 48 words");
        kinds_.insert(f.a2);
        return;
      case ITEM_ERROR: return;
      case ITEM_JUMP: return pending->push_back(target(f.a1));
      case ITEM_OPTIONAL:
        // Two ways on: to the label, or past the item after this one, which belongs to "optional"
        // and is not walked by itself.
        pending->push_back(target(f.a1));
        n.ip = s.ip + 2;
        return pending->push_back(n);
      // Steps over the classes listed behind it: at position 3 with two classes the path goes on
      // at 6.
      case ITEM_ALTERNATIVES: n.ip = s.ip + 1 + f.a2; return pending->push_back(n);
      case ITEM_REPETITION: n.ip = s.ip + 2; return pending->push_back(n);
      case ITEM_APPEND_WORD:
      case ITEM_APPEND_REGISTER: return append(&n, 1, pending);
      case ITEM_PACK_VALUE:
      case ITEM_PACK_REGISTER: {
        // A new output word starts when none is open or the value does not fit in the open one.
        // Widths 10, 4 and 4 in 16 bits move the cursor to 10, to 14, then to 4 in a second word,
        // so they collect two words. An append in between leaves the cursor as it is.
        const bool fresh = !s.packing || s.cursor + f.a1 > PACK_BITS;
        n.packing = true;
        n.cursor = (fresh ? 0 : s.cursor) + f.a1;
        return append(&n, fresh ? 1 : 0, pending);
      }
      default:
        // check_item has told this code already; the other items move on by one and collect
        // nothing.
        if (f.code > ITEM_CODE_LAST) return;
        return pending->push_back(n);
    }
  }
};

// The set holds only the kinds of "generate" items that some path reaches, those in called
// sub-grammars included.
std::set<int32_t> GrammarCheck::walk_main(const Block& block, const Grammar& grammar) {
  GrammarPaths paths(*this, grammar);
  paths.walk_main(block);
  return paths.result_kinds();
}

void GrammarCheck::walk_sub(int32_t number, const Grammar& grammar) {
  GrammarPaths(*this, grammar).walk_sub(number);
}

}  // namespace lang
