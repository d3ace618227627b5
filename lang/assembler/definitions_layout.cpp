/*
 * Converts between the definitions model and the words of the file the compiler loads, in both
 * directions. assemble first resolves the grammars into jumps and item words, then reserves the
 * records and the directory, places the blocks and fills in the reserved words once the positions
 * are known. disassemble reads such words back and marks the grammars and the directory with their
 * positions, so that a later assemble puts them in the same place. FileImage tracks which words
 * are held, which is how overlaps are found.
 */
#include "definitions_layout.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

#include "grammar_items.h"

namespace lang {

namespace {

// Four characters to a word, the first in the lowest byte, blanks past the end: word 0 of "PI" is
// 0x20204950 and word 1 is 0x20202020. disassemble strips these blanks again.
int32_t word_of_name(const std::string& name, size_t word) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = 4 * word + i;
    const auto byte = static_cast<unsigned char>(at < name.size() ? name[at] : ' ');
    value |= uint32_t{byte} << (8 * i);
  }
  return static_cast<int32_t>(value);
}

// Both numbers count from 0; block * BLOCK_WORDS + word gives the index back, as read_block
// computes it.
struct Position {
  int32_t block;
  int32_t word;
};
Position position_of(size_t index) {
  return {static_cast<int32_t>(index / BLOCK_WORDS), static_cast<int32_t>(index % BLOCK_WORDS)};
}

// The file as it is laid out: its words and which of them something holds.
class FileImage {
 public:
  // The vector must be empty at this point: used_ starts empty and grows together with it in put.
  explicit FileImage(std::vector<int32_t>* words) : words_(words) {}

  size_t end() const { return words_->size(); }

  // Puts the words at `at`; false when a word there is held already with another value.
  bool put(size_t at, const std::vector<int32_t>& words) {
    // Growth comes before the test, so a refused put can still lengthen the file by zero words
    // that nothing holds.
    if (words_->size() < at + words.size()) {
      words_->resize(at + words.size(), 0);
      used_.resize(at + words.size(), false);
    }
    // All words are compared before one is written, so a refusal leaves the held values as they
    // were. Equal values may overlap, which lets two placed grammars share words.
    for (size_t i = 0; i < words.size(); ++i)
      if (used_[at + i] && (*words_)[at + i] != words[i]) return false;
    for (size_t i = 0; i < words.size(); ++i) {
      (*words_)[at + i] = words[i];
      used_[at + i] = true;
    }
    return true;
  }
  // For words that an earlier put has reserved: it neither grows the file nor checks or marks what
  // is held.
  void set(size_t at, int32_t word) { (*words_)[at] = word; }
  const std::vector<bool>& used() const { return used_; }

 private:
  std::vector<int32_t>* words_;
  std::vector<bool> used_;
};

// The stored form is the jump count, the jumps, the item count, the items. One jump 3 and two
// items a and b give the five words 1, 3, 2, a, b. read_block takes this apart again.
std::vector<int32_t> block_words(const Block& block) {
  std::vector<int32_t> words{static_cast<int32_t>(block.jumps.size())};
  words.insert(words.end(), block.jumps.begin(), block.jumps.end());
  words.push_back(static_cast<int32_t>(block.words.size()));
  words.insert(words.end(), block.words.begin(), block.words.end());
  return words;
}

// Places grammar blocks: where the source says, else after what is placed, one copy of
// each distinct block.
class BlockStore {
 public:
  BlockStore(FileImage* image, std::vector<Problem>* problems) : image_(image), problems_(problems) {}
  Position place(const Block& block, const Grammar& grammar) {
    const std::vector<int32_t> words = block_words(block);
    if (grammar.placed) {
      if (!image_->put(static_cast<size_t>(grammar.at), words))
        problems_->push_back({grammar.line, "the grammar overlaps other words of the file"});
      placed_.emplace_back(block, position_of(static_cast<size_t>(grammar.at)));
      return placed_.back().second;
    }
    for (const auto& [held, at] : placed_)
      if (held == block) return at;
    // Taken before put, which moves the end. Nothing is held past the end, so this put cannot be
    // refused.
    const Position at = position_of(image_->end());
    image_->put(image_->end(), words);
    placed_.emplace_back(block, at);
    return at;
  }

 private:
  FileImage* image_;
  std::vector<Problem>* problems_;
  std::vector<std::pair<Block, Position>> placed_;
};

}  // namespace

bool resolve_grammar(const Grammar& grammar, Block* block, std::vector<Problem>* problems) {
  const size_t before = problems->size();
  std::map<std::string, size_t> positions;
  for (const Label& label : grammar.labels) {
    if (!positions.emplace(label.name, label.position).second)
      problems->push_back({label.line, "label " + quoted(label.name) + " defined twice"});
  }
  // Without a table the slots are the targets in order of first use: items that jump to L3, L1 and
  // L3 give the slots L3 and L1, and the third item gets a1 = 1.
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
      // Label positions count items from 0 and stored jumps from 1, so a label before the first
      // item is stored as 1.
      raw = static_cast<int32_t>(found->second + 1);
    } else {
      problems->push_back({grammar.line, "label " + quoted(slot) + " is not defined"});
    }
    // An undefined label still takes its slot, with the value 0, so that the slots after it keep
    // their numbers.
    block->jumps.push_back(raw);
  }
  block->words.clear();
  for (const Item& item : grammar.items) {
    int32_t a1 = item.a1;
    if (!item.target.empty()) {
      const auto slot = std::find(slots.begin(), slots.end(), item.target);
      if (slot == slots.end()) {
        problems->push_back({item.line, "label " + quoted(item.target) + " is not in the table"});
      } else if (item.target[0] != '=' && positions.count(item.target) == 0) {
        problems->push_back({item.line, "label " + quoted(item.target) + " is not defined"});
      }
      a1 = static_cast<int32_t>(slot - slots.begin() + 1);
    }
    block->words.push_back(item.raw ? item.word : item_word(item.code, a1, item.a2));
  }
  return problems->size() == before;
}

// Changes d as well: an entry with a grammar gets the grammar's position in dim2 and dim3. When a
// grammar does not resolve, words stays untouched; after a later refusal it has been overwritten.
bool assemble(Definitions* d, std::vector<int32_t>* words, std::vector<Problem>* problems,
              std::vector<bool>* used) {
  const size_t before = problems->size();
  std::vector<Block> entry_blocks(d->entries.size());
  for (size_t i = 0; i < d->entries.size(); ++i)
    if (d->entries[i].has_grammar) resolve_grammar(d->entries[i].grammar, &entry_blocks[i], problems);
  std::vector<Block> sub_blocks(d->subs.size());
  for (size_t i = 0; i < d->subs.size(); ++i)
    resolve_grammar(d->subs[i].grammar, &sub_blocks[i], problems);
  if (problems->size() != before) return false;

  words->clear();
  FileImage image(words);
  const size_t records_at = HEADER_WORDS;
  // Reserved as zeros for now, because the header needs the position of the directory and the
  // records those of the grammars, which are settled further down.
  image.put(0, std::vector<int32_t>(records_at + RECORD_WORDS * d->entries.size(), 0));
  image.put(image.end(), {RECORDS_END});
  const size_t directory_at = d->directory_placed ? static_cast<size_t>(d->directory_at) : image.end();
  std::vector<int32_t> directory(1 + DIRECTORY_WORDS, 0);
  directory[0] = d->skipped_word;  // the word the compiler skips
  if (!image.put(directory_at, directory))
    problems->push_back({d->directory_line, "the directory overlaps the records"});
  const Position directory_position = position_of(directory_at);

  BlockStore store(&image, problems);
  // Sub-grammars follow the entries' grammars in the order of their numbers, as a listing
  // gives them back.
  std::vector<size_t> sub_order(d->subs.size());
  std::iota(sub_order.begin(), sub_order.end(), size_t{0});
  std::stable_sort(sub_order.begin(), sub_order.end(),
                   [d](size_t a, size_t b) { return d->subs[a].number < d->subs[b].number; });
  for (size_t i = 0; i < d->entries.size(); ++i) {
    Entry& entry = d->entries[i];
    if (!entry.has_grammar) continue;
    const Position at = store.place(entry_blocks[i], entry.grammar);
    // The record written below takes these values, so placing must come before that loop. Entries
    // without a grammar keep their own dim2 and dim3, where a GPA symbol has its access, kind and
    // element count.
    entry.dim2 = at.block;
    entry.dim3 = at.word;
  }
  for (const size_t i : sub_order) {
    const Position at = store.place(sub_blocks[i], d->subs[i].grammar);
    const auto k = static_cast<size_t>(d->subs[i].number);
    if (k < 1 || k > static_cast<size_t>(SUB_GRAMMAR_COUNT)) continue;  // refused by the checks
    // Word 0 of the directory is the skipped one, so sub-grammar 1 has words 1 and 2, and
    // sub-grammar 100 has words 199 and 200.
    image.set(directory_at + 2 * k - 1, at.block);
    image.set(directory_at + 2 * k, at.word);
  }
  // The header points to the skipped word, one before the first pair; disassemble adds that 1 when
  // it looks for the pairs.
  image.set(0, directory_position.block);
  image.set(1, directory_position.word);
  image.set(2, d->header_word3);
  image.set(3, d->header_word4);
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
    for (size_t w = 0; w < RECORD_WORDS; ++w) image.set(records_at + RECORD_WORDS * i + w, record[w]);
  }
  // Data comes last and so is compared with the finished header, records and directory; a run that
  // repeats their values is accepted.
  for (const DataRun& run : d->data)
    if (!image.put(static_cast<size_t>(run.at), run.words))
      problems->push_back({run.line, "the data overlaps other words of the file"});
  // A negative length means that none was given. Otherwise zeros fill the file up to it: 5000
  // words laid out and a length of 5120 add 120.
  if (d->length >= 0) {
    if (static_cast<size_t>(d->length) < image.end())
      problems->push_back({0, "the length is shorter than what the file holds"});
    else words->resize(static_cast<size_t>(d->length), 0);
  }
  // Has no elements for the zeros added to reach the length, so it can be shorter than words.
  if (used != nullptr) *used = image.used();
  return problems->size() == before;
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
  // Bytes that do not make whole words are refused before words is touched; no bytes at all give
  // an empty list and true.
  if (bytes.size() % 4 != 0) return false;
  words->clear();
  words->reserve(bytes.size() / 4);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = 0;
    for (size_t b = 0; b < 4; ++b) value |= uint32_t{static_cast<unsigned char>(bytes[i + b])} << (8 * b);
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
  // The items may end exactly where the file ends: in a file of 10 words, a block at 4 with one
  // jump has its item count at 6, and 3 items fill 7 to 9, as 4 + 2 + 1 + 3 = 10.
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
    // A target outside the items has nothing to put a label on; the "=" form carries its number
    // through resolve_grammar unchanged.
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
    // An item is raw when encoding its decoded fields would not give the same word back, so that
    // no bits of it are lost.
    item.raw = fields.code > ITEM_CODE_LAST || item_word(fields.code, fields.a1, fields.a2) != word;
    const bool jumps = fields.code == ITEM_JUMP || fields.code == ITEM_OPTIONAL;
    if (jumps && !item.raw && fields.a1 >= 1 && fields.a1 <= static_cast<int32_t>(block.jumps.size())) {
      item.target = slot_name(fields.a1);
      if (std::find(first_use.begin(), first_use.end(), item.target) == first_use.end())
        first_use.push_back(item.target);
    }
    grammar.items.push_back(item);
  }
  std::vector<std::string> table;
  for (int32_t slot = 1; slot <= static_cast<int32_t>(block.jumps.size()); ++slot)
    table.push_back(slot_name(slot));
  // Slots that point to items 5 and 2, with the second slot used first, give the table L5, L2 but
  // the first uses L2, L5, so the table is written out. A slot that no item uses has the same
  // effect.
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
    // Tested before the room for a whole record, because the end mark may stand among the last
    // words of the file.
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
    // For a name of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves the
    // name empty.
    entry.name = name.substr(0, name.find_last_not_of(' ') + 1);
    Block block;
    // Position 0, 0 is that of the header and stands for no grammar. A position where no whole
    // block can be read is not a failure: the entry is kept without a grammar and with its dim2
    // and dim3.
    if (has_grammar_type(entry.type) && (entry.dim2 != 0 || entry.dim3 != 0) &&
        read_block(words, entry.dim2, entry.dim3, &block)) {
      entry.has_grammar = true;
      entry.grammar = grammar_of_block(block);
      entry.grammar.placed = true;
      entry.grammar.at = int64_t{entry.dim2} * BLOCK_WORDS + entry.dim3;
    }
    d->entries.push_back(entry);
    at += RECORD_WORDS;
  }
  const int64_t directory = int64_t{words[0]} * BLOCK_WORDS + words[1] + 1;
  if (words[0] < 0 || words[1] < 0 || words[1] >= BLOCK_WORDS || directory + DIRECTORY_WORDS > size) {
    *problem = "the directory lies outside the file";
    return false;
  }
  d->directory_placed = true;
  d->directory_at = directory - 1;
  d->skipped_word = words[static_cast<size_t>(directory - 1)];
  d->length = size;
  for (int32_t k = 1; k <= SUB_GRAMMAR_COUNT; ++k) {
    const int32_t block_at = words[static_cast<size_t>(directory + 2 * k - 2)];
    const int32_t word_at = words[static_cast<size_t>(directory + 2 * k - 1)];
    if (block_at == 0 && word_at == 0) continue;
    Block block;
    // Unlike at an entry, a block that cannot be read here makes the whole file fail.
    if (!read_block(words, block_at, word_at, &block)) {
      *problem = "sub-grammar " + std::to_string(k) + " lies outside the file";
      return false;
    }
    SubGrammar& sub = d->subs.emplace_back(SubGrammar{k, grammar_of_block(block)});
    sub.grammar.placed = true;
    sub.grammar.at = int64_t{block_at} * BLOCK_WORDS + word_at;
  }
  return true;
}

}  // namespace lang
