#include "definitions_layout.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

#include "grammar_items.h"

namespace lang {

namespace {

int32_t word_of_name(const std::string& name, size_t word) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = 4 * word + i;
    const auto byte = static_cast<unsigned char>(at < name.size() ? name[at] : ' ');
    value |= uint32_t{byte} << (8 * i);
  }
  return static_cast<int32_t>(value);
}

struct Position {
  int32_t block;
  int32_t word;
};
Position position_of(size_t index) {
  return {static_cast<int32_t>(index / BLOCK_WORDS), static_cast<int32_t>(index % BLOCK_WORDS)};
}

// Places blocks after what is written so far, one copy of each distinct block.
class BlockStore {
 public:
  explicit BlockStore(std::vector<int32_t>* words) : words_(words) {}
  Position place(const Block& block) {
    for (const auto& [held, at] : placed_)
      if (held == block) return at;
    const Position at = position_of(words_->size());
    words_->push_back(static_cast<int32_t>(block.jumps.size()));
    words_->insert(words_->end(), block.jumps.begin(), block.jumps.end());
    words_->push_back(static_cast<int32_t>(block.words.size()));
    words_->insert(words_->end(), block.words.begin(), block.words.end());
    placed_.emplace_back(block, at);
    return at;
  }

 private:
  std::vector<int32_t>* words_;
  std::vector<std::pair<Block, Position>> placed_;
};

}  // namespace

bool resolve_grammar(const Grammar& grammar, Block* block, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  std::map<std::string, size_t> positions;
  for (const Label& label : grammar.labels) {
    if (!positions.emplace(label.name, label.position).second)
      problems->push_back({label.line, "label \"" + label.name + "\" defined twice"});
  }
  std::vector<std::string> slots = grammar.table;
  if (slots.empty()) {
    for (const Item& item : grammar.items)
      if (!item.target.empty() && std::find(slots.begin(), slots.end(), item.target) == slots.end())
        slots.push_back(item.target);
  }
  block->jumps.clear();
  for (const std::string& slot : slots) {
    int32_t raw = 0;
    if (slot.size() > 1 && slot[0] == '=') {
      raw = static_cast<int32_t>(std::strtol(slot.c_str() + 1, nullptr, 10));
    } else if (const auto found = positions.find(slot); found != positions.end()) {
      raw = static_cast<int32_t>(found->second + 1);
    } else {
      problems->push_back({grammar.line, "label \"" + slot + "\" is not defined"});
    }
    block->jumps.push_back(raw);
  }
  block->words.clear();
  for (const Item& item : grammar.items) {
    int32_t a1 = item.a1;
    if (!item.target.empty()) {
      const auto slot = std::find(slots.begin(), slots.end(), item.target);
      if (slot == slots.end()) {
        problems->push_back({item.line, "label \"" + item.target + "\" is not in the table"});
      } else if (item.target[0] != '=' && positions.count(item.target) == 0) {
        problems->push_back({item.line, "label \"" + item.target + "\" is not defined"});
      }
      a1 = static_cast<int32_t>(slot - slots.begin() + 1);
    }
    block->words.push_back(item.raw ? item.word : item_word(item.code, a1, item.a2));
  }
  return problems->size() == before;
}

bool assemble(Definitions* d, std::vector<int32_t>* words, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  std::vector<Block> entry_blocks(d->entries.size());
  for (size_t i = 0; i < d->entries.size(); ++i)
    if (d->entries[i].has_grammar)
      resolve_grammar(d->entries[i].grammar, &entry_blocks[i], problems);
  std::vector<Block> sub_blocks(d->subs.size());
  for (size_t i = 0; i < d->subs.size(); ++i)
    resolve_grammar(d->subs[i].grammar, &sub_blocks[i], problems);
  if (problems->size() != before) return false;

  words->assign(HEADER_WORDS, 0);
  (*words)[2] = d->header_word3;
  (*words)[3] = d->header_word4;
  const size_t records_at = words->size();
  words->resize(records_at + RECORD_WORDS * d->entries.size(), 0);
  words->push_back(RECORDS_END);
  const Position directory = position_of(words->size());
  (*words)[0] = directory.block;
  (*words)[1] = directory.word;
  words->push_back(0);  // the word the compiler skips
  const size_t directory_at = words->size();
  words->resize(directory_at + DIRECTORY_WORDS, 0);

  BlockStore store(words);
  // Sub-grammars follow the entries' grammars in the order of their numbers, as a listing
  // gives them back.
  std::vector<size_t> sub_order(d->subs.size());
  std::iota(sub_order.begin(), sub_order.end(), size_t{0});
  std::stable_sort(sub_order.begin(), sub_order.end(),
                   [d](size_t a, size_t b) { return d->subs[a].number < d->subs[b].number; });
  for (size_t i = 0; i < d->entries.size(); ++i) {
    Entry& entry = d->entries[i];
    if (!entry.has_grammar) continue;
    const Position at = store.place(entry_blocks[i]);
    entry.dim2 = at.block;
    entry.dim3 = at.word;
  }
  for (const size_t i : sub_order) {
    const Position at = store.place(sub_blocks[i]);
    const auto k = static_cast<size_t>(d->subs[i].number);
    if (k < 1 || k > static_cast<size_t>(SUB_GRAMMAR_COUNT)) continue;  // refused by the checks
    (*words)[directory_at + 2 * k - 2] = at.block;
    (*words)[directory_at + 2 * k - 1] = at.word;
  }
  for (size_t i = 0; i < d->entries.size(); ++i) {
    const Entry& e = d->entries[i];
    const int32_t record[RECORD_WORDS] = {e.type,
                                          e.code,
                                          e.record_class,
                                          e.dim2,
                                          e.dim3,
                                          word_of_name(e.name, 0),
                                          word_of_name(e.name, 1),
                                          word_of_name(e.name, 2)};
    std::copy(record, record + RECORD_WORDS,
              words->begin() + static_cast<ptrdiff_t>(records_at + RECORD_WORDS * i));
  }
  return true;
}

std::string little_endian(const std::vector<int32_t>& words) {
  std::string bytes;
  bytes.reserve(4 * words.size());
  for (const int32_t word : words) {
    const auto value = static_cast<uint32_t>(word);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>(value >> shift & 0xFFu));
  }
  return bytes;
}

bool words_of_bytes(const std::string& bytes, std::vector<int32_t>* words) {
  if (bytes.size() % 4 != 0) return false;
  words->clear();
  words->reserve(bytes.size() / 4);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = 0;
    for (size_t b = 0; b < 4; ++b)
      value |= uint32_t{static_cast<unsigned char>(bytes[i + b])} << (8 * b);
    words->push_back(static_cast<int32_t>(value));
  }
  return true;
}

namespace {

// The block at a position, when the file holds all of it.
bool read_block(const std::vector<int32_t>& words, int64_t block, int64_t word, Block* out) {
  if (block < 0 || word < 0 || word >= BLOCK_WORDS) return false;
  const int64_t at = block * BLOCK_WORDS + word;
  const auto size = static_cast<int64_t>(words.size());
  if (at >= size) return false;
  const int64_t jumps = words[static_cast<size_t>(at)];
  if (jumps < 0 || at + 1 + jumps >= size) return false;
  const int64_t items = words[static_cast<size_t>(at + 1 + jumps)];
  if (items < 0 || at + 2 + jumps + items > size) return false;
  const auto first = words.begin() + at + 1;
  out->jumps.assign(first, first + jumps);
  out->words.assign(first + jumps + 1, first + jumps + 1 + items);
  return true;
}

std::string label_name(int32_t position) { return "L" + std::to_string(position); }

// Source form of a block: a label before every item a slot points to, the table when the
// order of first use would not give the same slots.
Grammar grammar_of_block(const Block& block) {
  Grammar grammar;
  const auto count = static_cast<int32_t>(block.words.size());
  const auto slot_name = [&](int32_t slot) -> std::string {
    const int32_t target = block.jumps[static_cast<size_t>(slot - 1)];
    if (target < 1 || target > count) return "=" + std::to_string(target);
    return label_name(target);
  };
  std::vector<int32_t> targets;
  for (const int32_t target : block.jumps)
    if (target >= 1 && target <= count &&
        std::find(targets.begin(), targets.end(), target) == targets.end())
      targets.push_back(target);
  std::sort(targets.begin(), targets.end());
  for (const int32_t target : targets)
    grammar.labels.push_back({label_name(target), static_cast<size_t>(target - 1), 0});
  std::vector<std::string> first_use;
  for (const int32_t word : block.words) {
    const ItemFields fields = item_fields(word);
    Item item{fields.code, fields.a1, fields.a2, {}, 0, false, word};
    item.raw = fields.code > ITEM_CODE_LAST || item_word(fields.code, fields.a1, fields.a2) != word;
    const bool jumps = fields.code == ITEM_JUMP || fields.code == ITEM_OPTIONAL;
    if (jumps && !item.raw && fields.a1 >= 1 &&
        fields.a1 <= static_cast<int32_t>(block.jumps.size())) {
      item.target = slot_name(fields.a1);
      if (std::find(first_use.begin(), first_use.end(), item.target) == first_use.end())
        first_use.push_back(item.target);
    }
    grammar.items.push_back(item);
  }
  std::vector<std::string> table;
  for (int32_t slot = 1; slot <= static_cast<int32_t>(block.jumps.size()); ++slot)
    table.push_back(slot_name(slot));
  if (table != first_use) grammar.table = table;
  return grammar;
}

bool has_grammar_type(int32_t type) {
  return type != TYPE_DECLARATION && type != TYPE_GPA && type != TYPE_OPERATOR;
}

}  // namespace

bool disassemble(const std::vector<int32_t>& words, Definitions* d, std::string* problem) {
  const auto size = static_cast<int64_t>(words.size());
  if (size < HEADER_WORDS) {
    *problem = "shorter than its header";
    return false;
  }
  d->header_word3 = words[2];
  d->header_word4 = words[3];
  int64_t at = HEADER_WORDS;
  for (;;) {
    if (at >= size) {
      *problem = "the records have no end";
      return false;
    }
    if (words[static_cast<size_t>(at)] == RECORDS_END) break;
    if (at + RECORD_WORDS > size) {
      *problem = "a record is cut short";
      return false;
    }
    Entry entry;
    const auto* r = &words[static_cast<size_t>(at)];
    entry.type = r[0];
    entry.code = r[1];
    entry.record_class = r[2];
    entry.dim2 = r[3];
    entry.dim3 = r[4];
    std::string name = little_endian({r[5], r[6], r[7]});
    name.resize(NAME_LENGTH);
    entry.name = name.substr(0, name.find_last_not_of(' ') + 1);
    Block block;
    if (has_grammar_type(entry.type) && (entry.dim2 != 0 || entry.dim3 != 0) &&
        read_block(words, entry.dim2, entry.dim3, &block)) {
      entry.has_grammar = true;
      entry.grammar = grammar_of_block(block);
    }
    d->entries.push_back(entry);
    at += RECORD_WORDS;
  }
  const int64_t directory = int64_t{words[0]} * BLOCK_WORDS + words[1] + 1;
  if (words[0] < 0 || words[1] < 0 || words[1] >= BLOCK_WORDS ||
      directory + DIRECTORY_WORDS > size) {
    *problem = "the directory lies outside the file";
    return false;
  }
  for (int32_t k = 1; k <= SUB_GRAMMAR_COUNT; ++k) {
    const int32_t block_at = words[static_cast<size_t>(directory + 2 * k - 2)];
    const int32_t word_at = words[static_cast<size_t>(directory + 2 * k - 1)];
    if (block_at == 0 && word_at == 0) continue;
    Block block;
    if (!read_block(words, block_at, word_at, &block)) {
      *problem = "sub-grammar " + std::to_string(k) + " lies outside the file";
      return false;
    }
    d->subs.push_back({k, grammar_of_block(block)});
  }
  return true;
}

}  // namespace lang
