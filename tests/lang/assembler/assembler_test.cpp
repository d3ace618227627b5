// The definitions assembler: the file's layout word by word, the listing that assembles
// into the same bytes, and the checks that refuse what the grammar interpreter cannot run.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/definitions_check.h"
#include "assembler/definitions_layout.h"
#include "assembler/definitions_listing.h"
#include "assembler/definitions_source.h"
#include "assembler/language_reference.h"

namespace {

// Takes definitions sources through parsing, checking and assembly and compares the resulting
// words, or the problems reported, with expected ones. The layout tests fix the position of each
// word and then go the other way, from words to a listing and back to the same words. The check
// tests feed sources that break one rule and look for its message. Assembled carries the outcome
// of one such pass, so a failed round trip can print its problems beside the listing. The last
// test covers the generated parts of reference pages and uses none of this.
struct Assembled {
  bool good = false;
  std::vector<int32_t> words;
  std::string problems;  // "LINE: message" lines
};

// Runs the three stages on a source held in memory. It does not ask for the entries that the
// compiler needs, so a test can use a source of one or two lines.
Assembled assemble_text(const std::string& text) {
  std::istringstream source(text);
  lang::Definitions definitions;
  std::vector<lang::Problem> problems;
  Assembled result;
  // The && chain stops at the first stage that fails, so a source refused by the parser is neither
  // checked nor assembled, and its problems come from the stages that ran.
  result.good = lang::parse_definitions(source, &definitions, &problems) &&
                lang::check_definitions(definitions, &problems) &&
                lang::assemble(&definitions, &result.words, &problems);
  // Problems are joined in the order reported, each with its line number in front, so a test can
  // look for a text such as "5: code 300" and check the line as well.
  for (const lang::Problem& p : problems)
    result.problems += std::to_string(p.line) + ": " + p.message + "\n";
  return result;
}

// Disassembles the words and lists the result. A failure is recorded with EXPECT_TRUE because the
// ASSERT forms return without a value and cannot be used in a function that returns a string.
std::string listing_of(const std::vector<int32_t>& words) {
  lang::Definitions definitions;
  std::string problem;
  EXPECT_TRUE(lang::disassemble(words, &definitions, &problem)) << problem;
  return lang::list_definitions(definitions);
}

// Packs four characters into one word with the first in the lowest byte: "MAX " gives 0x2058414D.
// The text must have at least four characters, so short names are padded with blanks. Going
// through unsigned char keeps a byte above 127 from spreading its sign into the other bytes.
int32_t name_word(const char* four) {
  return static_cast<int32_t>(uint32_t{static_cast<unsigned char>(four[0])} |
                              uint32_t{static_cast<unsigned char>(four[1])} << 8 |
                              uint32_t{static_cast<unsigned char>(four[2])} << 16 |
                              uint32_t{static_cast<unsigned char>(four[3])} << 24);
}

TEST(DefinitionsLayout, RecordsDirectoryAndGrammarBlocksWordByWord) {
  const Assembled a = assemble_text(
      "keyword NUMBER 30 200\n"
      "entry MAX -9 315\n"
      "  operands R1\n"
      "again:\n"
      "  optional done\n"
      "  numval\n"
      "  jump again\n"
      "done:\n"
      "  generate 1 numeric\n"
      "end\n"
      "sub 2\n"
      "  numval\n"
      "  return\n"
      "end\n"
      "entry TWICE -9 316  # the same grammar as MAX: stored once\n"
      "  operands R1\n"
      "again:\n"
      "  optional done\n"
      "  numval\n"
      "  jump again\n"
      "done:\n"
      "  generate 1 numeric\n"
      "end\n");
  ASSERT_TRUE(a.good) << a.problems;
  // Header, 3 records, end word, skipped word, directory: the first grammar at 4+24+1+1+200.
  const int32_t directory_at = 4 + 3 * 8 + 1;
  // directory_at is 4 + 24 + 1 = 29, the skipped word just after the end word at 28. The directory
  // itself fills words 30 to 229, and the first grammar starts at 230.
  const int32_t first_block = directory_at + 1 + 200;
  // The header gives the directory's place as block and word, with 512 words to a block; 29 lies
  // in block 0.
  std::vector<int32_t> expected = {0, directory_at, 0, 0};
  // A record has eight words: type, code, class, block and word of its grammar, and three words of
  // name. NUMBER has no grammar, so its place is 0, 0; its class was not written and comes out as
  // 1.
  expected.insert(expected.end(),
                  {30, 200, 1, 0, 0, name_word("NUMB"), name_word("ER  "), name_word("    ")});
  expected.insert(expected.end(),
                  {-9, 315, 1, 0, first_block, name_word("MAX "), name_word("    "), name_word("    ")});
  // TWICE points to the same block as MAX because their grammars are identical, so a change to one
  // stored grammar would change both entries.
  expected.insert(expected.end(),
                  {-9, 316, 1, 0, first_block, name_word("TWIC"), name_word("E   "), name_word("    ")});
  // A type of -1 ends the records, which is why the checks below refuse a keyword with that type.
  expected.push_back(-1);
  expected.push_back(0);
  std::vector<int32_t> directory(200, 0);
  // MAX's grammar takes nine words: the jump count, two jump targets, the item count and five
  // items. The sub-grammar follows directly at 230 + 9 = 239.
  const int32_t sub_block = first_block + 1 + 2 + 1 + 5;
  // The 200 directory words are pairs of block and word for sub-grammars 1 to 100. Number n sits
  // at 2 * (n - 1), so sub 2 uses words 2 and 3; the other pairs stay 0.
  directory[2] = 0;
  directory[3] = sub_block;
  expected.insert(expected.end(), directory.begin(), directory.end());
  // MAX: jump table [5, 2] (done, again: the order of first use), then 5 items.
  expected.insert(expected.end(),
                  {2, 5, 2, 5, 20 | 1 << 16, 18 | 1 << 16, 2, 16 | 2 << 16, 24 | 1 << 16 | 1 << 24});
  // The sub-grammar has no jumps and two items: 2 is numval, as in MAX above, and 1 is return. In
  // MAX, the upper half of a jump item is a slot of the jump table, not an item number: jump again
  // names slot 2, which happens to hold item 2.
  expected.insert(expected.end(), {0, 2, 2, 1});
  EXPECT_EQ(a.words, expected);
}

TEST(DefinitionsLayout, TheListingAssemblesIntoTheSameBytes) {
  // The source mixes record kinds and many items so that the listing has to write each of them
  // back. In PICK, table b a fixes a jump table order that differs from the order of first use,
  // where a comes first.
  const char* source =
      "header 7 9\n"
      "keyword OPTION 30 1028\n"
      "keyword OLD 29 5 2\n"
      "record ODD 29 6 3 1 2\n"
      "gpa SCALE 250 readwrite numeric\n"
      "gpa GRID 640 write array 2\n"
      "entry DO -7 198\n"
      "  label\n  numvar\n  numaddr\n  numaddr\n  set R1 3\n  optional nostep\n  numaddr\n"
      "  set R1 4\nnostep:\n  operands R2\n  limit R2 5\n  handler DO\nend\n"
      "entry PICK 6 190\n"
      "  table b a\n"
      "  optional a\n  keyword OPTION\n  jump b\n"
      "a:\n  alternatives R3 2\n  numaddr\n  straddr\n"
      "b:\n  pack 6 5\n  packreg 6 R3\n  word 65535\n  nextis -2\n  nothing -2\n"
      "  call 1\n  generate 2 none\nend\n"
      "eda LAYER 2100\n  entval\n  optional read\n  nextis 18\n  generate 0 edanumeric\n"
      "read:\n  emit EDAR\n  generate 0 numeric\nend\n"
      "sub 1\n  repeat 1 3\n  numval\n  return\nend\n";
  const Assembled first = assemble_text(source);
  ASSERT_TRUE(first.good) << first.problems;
  const std::string listed = listing_of(first.words);
  const Assembled again = assemble_text(listed);
  ASSERT_TRUE(again.good) << again.problems << listed;
  // Equal words matter more than equal text: labels and layout of the source may change in the
  // listing, but not what is assembled from it.
  EXPECT_EQ(again.words, first.words) << listed;
  // Listing the reassembled words must give the same text again, so the listing is a stable form
  // of the definitions.
  EXPECT_EQ(listing_of(again.words), listed);
  // Labels are named after the item they stand at. In PICK, a comes after three items and is L4; b
  // follows alternatives, numaddr and straddr and is L7. The table line itself is not an item. It
  // has to be listed, or first use would put L4 before L7 and change the words.
  EXPECT_NE(listed.find("  table L7 L4\n"), std::string::npos) << listed;
}

// A file laid out by another hand: the directory after a gap of stray words, a skipped
// word that is not 0, grammars in the order and places it chose, zeros at its end.
TEST(DefinitionsLayout, AFileLaidOutOtherwiseListsAsASourceThatGivesItBack) {
  std::vector<int32_t> words(2000, 0);
  words[0] = 1;
  // Block 1, word 10 is 1 * 512 + 10 = 522, so the directory proper starts at 523.
  words[1] = 10;  // the directory's skipped word at 522
  words[2] = 5;
  // SIN's grammar lies at 2 * 512 + 100 = 1124 and COS's at 1 * 512 + 300 = 812, the reverse of
  // the order of their records.
  const int32_t records[2][8] = {{-9, 300, 1, 2, 100, name_word("SIN "), name_word("    "),
                                  name_word("    ")},
                                 {-9, 301, 1, 1, 300, name_word("COS "), name_word("    "),
                                  name_word("    ")}};
  for (int r = 0; r < 2; ++r)
    for (int w = 0; w < 8; ++w) words[static_cast<size_t>(4 + 8 * r + w)] = records[r][w];
  words[20] = -1;
  words[21] = 99;  // stray words between the records and the directory
  words[300] = 12345;
  words[522] = 777;
  // The pair of sub-grammar 5 is at 2 * (5 - 1) = 8 words into the directory and leads to 3 * 512
  // + 7 = 1543.
  words[523 + 2 * 4] = 3;  // sub-grammar 5 at (3, 7)
  words[523 + 2 * 4 + 1] = 7;
  const std::vector<int32_t> sin = {0, 2, 2, 24 | 1 << 24};
  // One jump leading to item 3, then three items: optional through slot 1, numval and generate.
  // When the operand is absent, the jump passes over numval to generate.
  const std::vector<int32_t> cos = {1, 3, 3, 18 | 1 << 16, 2, 24 | 1 << 24};
  const std::vector<int32_t> sub = {0, 1, 1};
  std::copy(sin.begin(), sin.end(), words.begin() + 2 * 512 + 100);
  std::copy(cos.begin(), cos.end(), words.begin() + 1 * 512 + 300);
  std::copy(sub.begin(), sub.end(), words.begin() + 3 * 512 + 7);
  lang::Definitions read;
  std::string problem;
  ASSERT_TRUE(lang::disassemble(words, &read, &problem)) << problem;
  bool exact = false;
  // Unlike list_definitions, list_file is also given the words, so it can write down placement and
  // stray data. It sets exact to tell whether the listing gives the same words back.
  const std::string listed = lang::list_file(words, read, &exact);
  EXPECT_TRUE(exact) << listed;
  // Each line keeps something the grammars alone would lose: the skipped word 777, SIN's place,
  // the two stray words and the length. The last word in use is 1545, so without a length line the
  // zeros up to 2000 would be missing.
  for (const char* line : {"directory 1 10 777\n", "  at 2 100\n", "data 0 21: 99\n",
                           "data 0 300: 12345\n", "length 2000\n"})
    EXPECT_NE(listed.find(line), std::string::npos) << line << " in\n" << listed;
  const Assembled again = assemble_text(listed);
  ASSERT_TRUE(again.good) << again.problems << listed;
  EXPECT_EQ(again.words, words);
  // A name with bytes after its sixth cannot be given back.
  words[4 + 7] = name_word("  X ");
  // The changed word is the last name word of SIN's record and puts an X at the eleventh
  // character, while a name in a source has at most six. Disassembly still succeeds; the loss
  // shows in exact alone.
  lang::Definitions odd;
  ASSERT_TRUE(lang::disassemble(words, &odd, &problem)) << problem;
  lang::list_file(words, odd, &exact);
  EXPECT_FALSE(exact);
}

TEST(DefinitionsLayout, TheLanguageItselfRoundTrips) {
  std::ifstream file(std::string(VELT_SOURCE_DIR) + "/lang/definitions.txt");
  std::ostringstream text;
  text << file.rdbuf();
  const Assembled first = assemble_text(text.str());
  ASSERT_TRUE(first.good) << first.problems;
  // Assembling the same text twice must give the same words, so the result may not depend on
  // anything outside the source.
  EXPECT_EQ(assemble_text(text.str()).words, first.words);
  const Assembled again = assemble_text(listing_of(first.words));
  ASSERT_TRUE(again.good) << again.problems;
  EXPECT_EQ(again.words, first.words);
}

TEST(DefinitionsChecks, EveryLimitOfTheInterpreterIsRefused) {
  // With the generate that the case adds, this makes 101 items, one above the limit of 100.
  const std::string items100 = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "  numval\n";
    return text;
  }();
  // Each jump goes to a new label right behind it, so the path stays valid and there are 22 items,
  // well under 100. What goes over is the jump table, with 21 targets where 20 fit. The text
  // brings its own generate, so its case adds just the end.
  const std::string jumps21 = [] {
    std::string text;
    for (int i = 0; i < 21; ++i)
      text += "  jump l" + std::to_string(i) + "\nl" + std::to_string(i) + ":\n";
    return text + "  generate 0 numeric\n";
  }();
  // Each line has nine characters, so substr(0, 9 * 40) in a case below cuts out exactly 40 of
  // them. Forty words stay within the 42 that a path may collect, which leaves the limit of 48
  // emitted words to be tested separately.
  const std::string packs43 = [] {
    std::string text;
    for (int i = 0; i < 43; ++i) text += "  word 1\n";
    return text;
  }();
  // The names run from K0 to K3640, at most five characters, so they are valid and the count of
  // 3641 is one above the limit.
  std::string entries3641;
  for (int i = 0; i < 3641; ++i) entries3641 += "keyword K" + std::to_string(i) + " 29 5\n";
  // Several cases sit right at a limit. Block 8192, word 0 is word 8192 * 512 = 4194304, the first
  // one past the longest file, and pack 2 4 needs three bits for a width of two.
  const struct {
    // Some sources collide with the fixed layout: a directory at word 4 lands on the first record,
    // and data at word 2 lands in the header. Others show that a code's sign does not count, as
    // -185 clashes with 185 and -244 is refused as 244.
    std::string source;
    std::string problem;
  } cases[] = {
      {entries3641, "3641 entries of classes 1 and 4: the compiler loads at most 3640"},
      {"entry F -9 300\n  at 8192 0\n  generate 0 numeric\nend\n",
       "(8192, 0) lies beyond 4194304 words, more than any definitions file has"},
      {"length 4194305\n", "length 4194305 is not 0 to 4194304"},
      {"directory 0 4 0\nkeyword A 29 1\n", "the directory overlaps the records"},
      {"data 0 2: 7\n", "the data overlaps other words of the file"},
      {"keyword BIG 29 70000\nentry F -9 300\n  keyword BIG\n  generate 0 numeric\nend\n",
       "the code of \"BIG\" does not fit the item's 16 bits"},
      {"entry F -9 300\n" + items100 + "  generate 0 numeric\nend\n", "has 101 items, more than 100"},
      {"entry F -9 300\n" + jumps21 + "end\n", "jump-table words, more than 20"},
      {"entry F -9 300\n  set R16 1\n  generate 0 numeric\nend\n", "register R16 is not R1 to R15"},
      {"entry F -9 300\n  operands R0\n  generate 0 numeric\nend\n", "register R0 is not R1 to R15"},
      {"entry F -9 300\n  pack 17 1\n  generate 0 numeric\nend\n", "pack width 17 is not 1 to 16"},
      {"entry F -9 300\n  pack 0 0\n  generate 0 numeric\nend\n", "pack width 0 is not 1 to 16"},
      {"entry F -9 300\n  pack 2 4\n  generate 0 numeric\nend\n", "value 4 does not fit its width"},
      {"entry F -9 300\n  table =7\n  jump =7\n  generate 0 numeric\nend\n",
       "jump target 7 lies outside it"},
      {"entry F -9 300\n  jump nowhere\n  generate 0 numeric\nend\n", "label \"nowhere\" is not defined"},
      {"entry F -9 300\n  call 3\n  generate 0 numeric\nend\n", "sub-grammar 3 is not defined"},
      {"sub 101\n  return\nend\n", "sub-grammar number 101 is not 1 to 100"},
      {"sub 1\n  return\nend\nsub 1\n  return\nend\n", "sub-grammar 1 defined twice"},
      {"entry F -9 300\n  alternatives R1 2\n  numval\n  boolean\n  generate 0 numeric\nend\n",
       "\"alternatives\" is followed by 2 operand classes"},
      {"entry F -9 300\n  repeat 1 3\n  set R1 1\n  generate 0 numeric\nend\n",
       "\"repeat\" is followed by an operand class"},
      {"entry F -9 300\n  optional x\n  set R1 1\nx:\n  generate 0 numeric\nend\n",
       "\"optional\" is followed by"},
      {"entry F -9 300\n" + packs43 + "  generate 0 numeric\nend\n",
       "a path collects more than 42 words"},
      {"entry F -9 300\n" + packs43.substr(0, 9 * 40) + "  generate 9 numeric\nend\n",
       "a path emits more than 48 words"},
      {"entry F -9 300\n  numval\nend\n", "a path runs past the last item"},
      {"sub 1\n  numval\nend\n", "a path runs past the last item"},
      {"entry F -9 300\n  return\nend\n", "\"return\" outside a sub-grammar"},
      {"entry F -9 300\n  raw 44\nend\n", "item code 44 is above 43"},
      {"entry F -9 300\n  raw 65538\n  generate 0 numeric\nend\n", "has bits its item does not use"},
      {"entry F -9 300\n  emit 63\n  generate 0 numeric\nend\n",
       "\"emit\" emits only EDAR, PNS, EDARS or EDAWS"},
      {"entry F -9 300\n  generate 0 10\nend\n", "result kind 10 is not known"},
      {"entry F -9 300\n  handler DO\nend\n", "handler DO belongs to the entry of code 198"},
      {"sub 1\n  handler CALL\nend\nentry CALL 6 197\n  call 1\n  generate 0 none\nend\n",
       "a handler runs from a main grammar only"},
      {"entry F -9 300\n  error 2\nend\n", "error 2 has no message"},
      {"entry F -9 300\n  keyword 4321\n  generate 0 numeric\nend\n", "names no entry's code 4321"},
      {"entry F -9 99\n  generate 0 numeric\nend\n", "code 99 cannot be emitted"},
      {"entry F -9 233\n  generate 0 numeric\nend\n", "code 233 cannot be emitted"},
      {"entry F -9 -244\n  generate 0 numeric\nend\n", "code 244 cannot be emitted"},
      {"entry F -9 300\n  generate 0 vector3\nend\n",
       "codes 208 to 210 and only they give 3-element results"},
      {"entry F -9 208\n  generate 0 numeric\nend\n",
       "codes 208 to 210 and only they give 3-element results"},
      {"entry F -9 300\n  generate 0 vector12\nend\n",
       "code 151 and only code 151 gives a 12-element result"},
      {"eda F 400\n  entval\n  generate 0 edanumeric\nend\n",
       "an EDA item to be written begins a statement"},
      {"entry F -9 300\n  generate 0 edastring\nend\n", "an EDA item to be written begins a statement"},
      {"keyword number 30 200\n", "bad name \"number\""},
      {"keyword NUMBERS 30 200\n", "bad name \"NUMBERS\""},
      {"keyword 9LIVES 30 200\n", "bad name \"9LIVES\""},
      {"keyword NOT 34 4\nkeyword NOT 34 5\n", "name \"NOT\" defined twice"},
      {"entry SIN -9 300\n  numval\n  generate 0 numeric\nend\n"
       "entry COS -9 300\n  numval\n  generate 0 numeric\nend\n",
       "5: code 300 of \"COS\" is already that of \"SIN\" (line 1)"},
      {"keyword PAUSE 29 185\nkeyword WAIT 29 -185\n", "code 185 of \"WAIT\" is already that of"},
      {"keyword " + std::string(40, 'A') + " 30 200\n",
       "bad name \"" + std::string(32, 'A') + "...\": 1 to 6"},
      {"keyword K 29 1\n" + std::string(1001, '#') + "\nkeyword F -9\n",
       "2: line longer than 1000 characters\n3: expected keyword"},
      {"gpa PI 1100 constant numeric\ngpa PI 1100 constant numeric\n", "name \"PI\" defined twice"},
      {"keyword X -1 5\n", "TYPE -1 would end the records"},
      {"keyword DO -8 198\n", "code 198 is DO: its type is -7"},
      {"keyword DATA 0 203\n", "code 203 is DATA: its type is 30"},
      {"keyword PROC 30 204\nkeyword PROC2 30 205\n", "a second PROC statement"},
      {"keyword REL 34 3\n", "an operator name has the value 4"},
      {"keyword SIN -9 300\n", "entry \"SIN\" is called and needs a grammar"},
      {"entry DATA 30 203\n  generate 0 none\nend\n", "entry \"DATA\" is never called"},
      {"gpa G 600 read array\n", "a GPA numeric array has an element count above 0"},
      {"gpa G 600 read numeric 3\n", "a GPA numeric array has an element count above 0"},
      {"gpa G 600 constant string\n", "a GPA constant is numeric"},
      {"gpa G 178 constant numeric\n", "GPA constant 178 has no value in the code generator's table"},
      {"record G 32 600 4 1280 0\n", "a GPA symbol's access is 1 to 4 and its kind 1 to 4"},
      {"record E 4 600 1 0 0\n", "EDA and GPA symbols are of class 4"},
      {"entry F -9 300\n  frobnicate\nend\n", "unknown item \"frobnicate\""},
      {"entry F -9 300\n  generate 0 numeric\n", "grammar without \"end\""},
      {"keyword F -9\n", "expected keyword NAME TYPE CODE [CLASS]"},
      {"keyword F -9 x3\n", "CODE \"x3\" is not a 32-bit integer"},
      {"gpa G 600 sometimes numeric\n", "ACCESS \"sometimes\" is none of"},
      {"entry F -9 300\n  set R1\n  generate 0 numeric\nend\n",
       "item \"set\" takes a register and a number"},
  };
  for (const auto& c : cases) {
    const Assembled a = assemble_text(c.source);
    EXPECT_FALSE(a.good) << c.source;
    // The message may stand among others, since one mistake can lead to further problems; the
    // source and all that was reported are printed on a mismatch.
    EXPECT_NE(a.problems.find(c.problem), std::string::npos) << c.source << "gave\n" << a.problems;
  }
}

// Without the entries whose codes the compiler fixes, no program would compile.
TEST(DefinitionsChecks, ALanguageLacksNoEntryThatTheCompilerNeeds) {
  std::ifstream file(std::string(VELT_SOURCE_DIR) + "/lang/definitions.txt");
  lang::Definitions language;
  std::vector<lang::Problem> problems;
  ASSERT_TRUE(lang::parse_definitions(file, &language, &problems));
  // This check is separate from check_definitions, which accepts the small sources above although
  // they lack these entries.
  EXPECT_TRUE(lang::check_fixed_entries(language, &problems));
  EXPECT_TRUE(problems.empty());
  // Takes out ELSE and PROC, so the check must miss exactly these two.
  std::erase_if(language.entries, [](const lang::Entry& e) { return e.code == 1024 || e.code == 204; });
  EXPECT_FALSE(lang::check_fixed_entries(language, &problems));
  // The missing entries are gathered into one problem. Its line is 0 because no line of the source
  // is at fault.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 0);
  EXPECT_EQ(problems[0].message,
            "the language lacks entries that the compiler needs: ELSE (1024), PROC (a declaration "
            "of another code)");
  // The checks add to the list they are given, so it is emptied before the next count.
  problems.clear();
  std::istringstream empty("");
  lang::Definitions none;
  // read_checked_source includes the check for needed entries, so even an empty source is refused,
  // again with a single problem that names what is missing.
  EXPECT_FALSE(lang::read_checked_source(empty, &none, &problems));
  ASSERT_EQ(problems.size(), 1u);
  for (const char* what : {"NUMBER (200)", "CALL (197)", "DO (198)", "the logical IF (179)",
                           "ELSEIF (1026)", "ENDIF (1025)", "RETURN (181)", "(1028)"})
    EXPECT_NE(problems[0].message.find(what), std::string::npos) << what;
}

TEST(LanguageReference, GeneratedPartsAreReplacedBetweenTheirMarks) {
  const std::map<std::string, std::string> parts = {{"a", "new\n"}};
  std::string filled, problem;
  ASSERT_TRUE(lang::fill_generated_parts(
      "top\n<!-- BEGIN generated a -->\nold\nlines\n<!-- END generated a -->\nend\n", parts, &filled,
      &problem));
  // Both old lines give way to the new text, while the marks and the text around them stay, so the
  // page can be filled again later.
  EXPECT_EQ(filled, "top\n<!-- BEGIN generated a -->\nnew\n<!-- END generated a -->\nend\n");
  // Three ways a page is refused: a part that has no text in the map, a part whose END mark is
  // missing, and a BEGIN mark that the page ends in the middle of.
  const struct {
    const char* page;
    const char* problem;
  } refused[] = {
      {"<!-- BEGIN generated b -->\n<!-- END generated b -->\n", "no generated part is named \"b\""},
      {"<!-- BEGIN generated a -->\nold\n", "the part \"a\" has no END mark"},
      {"<!-- BEGIN generated a", "a BEGIN mark is cut short"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(lang::fill_generated_parts(c.page, parts, &filled, &problem)) << c.page;
    // The whole message is compared, and the same string is passed in each round, so a refused
    // page must replace the earlier problem and not add to it.
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
