// The checks of one grammar program: each of its items, and every path through it and the
// sub-grammars it calls, as the compiler's grammar interpreter would run it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "definitions_layout.h"
#include "definitions_model.h"

namespace lang {

class GrammarCheck {
 public:
  // subs: the sub-grammars of the directory, by number, as blocks.
  GrammarCheck(const Definitions& definitions, const std::map<int32_t, Block>& subs,
               std::vector<Problem>* problems)
      : d_(definitions), subs_(subs), problems_(problems) {}

  // The items of a grammar block: what: how problems name it; sub: a sub-grammar's.
  void check_block(const Block& block, const Grammar& grammar, bool sub, const std::string& what);
  // Every path of a main grammar (into its sub-grammars and back): the result kinds its
  // generate items give.
  std::set<int32_t> walk_main(const Block& block, const Grammar& grammar);
  // Every path of sub-grammar `number` on its own.
  void walk_sub(int32_t number, const Grammar& grammar);

 private:
  const Definitions& d_;
  const std::map<int32_t, Block>& subs_;
  std::vector<Problem>* problems_;

  void bad(int line, const std::string& message) { problems_->push_back({line, message}); }
  void check_register(int32_t r, int line);
  void check_item(const Block& block, size_t i, int line, bool sub);
  class GrammarPaths;
};

}  // namespace lang
