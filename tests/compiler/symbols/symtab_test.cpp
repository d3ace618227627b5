// Symbol tables: hashing and chains, capacity, lookups and their interactive flag, walks
// by position, and the current-symbol routines.
#include "compiler/symbols/symtab.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "compiler/fixture/compiler_fixture.h"

namespace {

using Attributes = std::array<int32_t, SYM_ATTRIBUTE_COUNT>;

class SymtabTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    // Both tables start empty, so the first definition gets number 1 and the first program symbol
    // -1.
    symtab_init_definitions();
    symtab_init_program();
  }

  static int32_t add_definition(const char* name, Attributes attributes) {
    // The number stays 0 if the insertion fails, because a refused insertion does not write to it.
    int32_t number = 0;
    symtab_insert_definition(name, attributes.data(), &number);
    return number;
  }
  static int32_t add_program(const char* name, Attributes attributes) {
    int32_t number = 0;
    symtab_insert_program(name, attributes.data(), &number);
    return number;
  }
  static void set_token_name(const char* name) {
    // Exactly SYM_NAME_LENGTH bytes are copied and no terminator, so callers pass names padded
    // with blanks.
    std::memcpy(compiler_state.token_record.text, name, SYM_NAME_LENGTH);
  }
};

// The added 1 makes the buckets run from 1 to 419. "A" and five blanks sum to 225 and give bucket
// 226. Six bytes of 255 sum to 1530, which leaves 273 and gives 274; read as signed bytes they
// would sum to -6.
TEST(SymtabHash, ByteSumModulo419PlusOne) {
  int32_t bucket = 0;
  symtab_hash("A     ", &bucket);
  EXPECT_EQ(bucket, (65 + 5 * 32) % 419 + 1);
  symtab_hash("\xff\xff\xff\xff\xff\xff", &bucket);  // bytes count as unsigned
  EXPECT_EQ(bucket, 6 * 255 % 419 + 1);
}

TEST_F(SymtabTest, InitialisingTheDefinitionsMarksThemLoaded) {
  // SetUp has already loaded the table once, so the flag is cleared first to show that this call
  // sets it.
  definitions_loaded = 0;
  symtab_init_definitions();
  EXPECT_EQ(definitions_loaded, 1);
}

// The sign of a number tells the table: definitions are positive, program symbols negative, and
// each table counts on its own from 1.
TEST_F(SymtabTest, NumbersCountUpForDefinitionsAndDownForTheProgram) {
  EXPECT_EQ(add_definition("IF    ", {6, 100, 1, 0, 0}), 1);
  EXPECT_EQ(add_definition("ELSE  ", {6, 101, 1, 0, 0}), 2);
  EXPECT_EQ(add_program("A     ", {24, 0, 0, 0, 0}), -1);
  EXPECT_EQ(add_program("B     ", {24, 2, 0, 0, 0}), -2);
  char name[SYM_NAME_BYTES];
  // The link starts at a value no entry has, so the 0 checked below must come from the read. It is
  // 0 because "A" and "B" fall into different buckets.
  int32_t link = -9;
  Attributes attributes{};
  symtab_read_entry(-2, name, &link, attributes.data());
  EXPECT_EQ(std::string(name, 6), "B     ");
  EXPECT_EQ(link, 0);
  EXPECT_EQ(attributes, (Attributes{24, 2, 0, 0, 0}));
  // Numbers that name no entry read as empty and are never written.
  symtab_write_entry(-3, "X     ", attributes.data());
  // The attributes still hold those of "B" from the read above, so an empty result shows that
  // reading a missing entry clears them.
  symtab_read_entry(-3, name, &link, attributes.data());
  EXPECT_EQ(std::string(name, 6), "      ");
  EXPECT_EQ(attributes, (Attributes{}));
  symtab_read_entry(0, name, &link, attributes.data());
  symtab_read_entry(5000, name, &link, attributes.data());
  EXPECT_EQ(attributes, (Attributes{}));
  // INT32_MIN has no positive counterpart in 32 bits, so a range check that simply negates the
  // number would overflow on it.
  for (const int32_t extreme : {INT32_MIN, INT32_MAX}) {
    symtab_read_entry(extreme, name, &link, attributes.data());
    EXPECT_EQ(attributes, (Attributes{})) << extreme;
  }
  compiler_state.symbol_info.number = INT32_MIN;
  sym_fetch_abs();
  EXPECT_EQ(std::string(compiler_state.symbol_info.name, 6), "      ");
}

// "AB" and "BA" sum to 259 with their blanks, "AC", "CA" and "BB" to 260, which makes two chains.
// Each link holds the number of the next entry in the same bucket, so -1 leads to -2 and -3 to -4.
TEST_F(SymtabTest, NamesOfOneBucketAreChainedInInsertionOrder) {
  // "AB" and "BA" have the same byte sum; so have "AC" and "CA" with "BB".
  const int32_t first = add_program("AB    ", {24, 0, 0, 0, 0});
  const int32_t second = add_program("BA    ", {24, 2, 0, 0, 0});
  const int32_t third = add_program("AC    ", {24, 4, 0, 0, 0});
  const int32_t fourth = add_program("BB    ", {24, 6, 0, 0, 0});
  int32_t link = 0;
  symtab_get_link(first, &link);
  EXPECT_EQ(link, second);
  symtab_get_link(third, &link);
  EXPECT_EQ(link, fourth);
  int32_t number = 0;
  Attributes attributes{};
  symtab_lookup_program("BA    ", &number, attributes.data());
  EXPECT_EQ(number, second);
  EXPECT_EQ(attributes[SYM_VALUE], 2);
  symtab_lookup_program("BB    ", &number, attributes.data());
  EXPECT_EQ(number, fourth);
  // A name not there: 0, and the current symbol is the last entry visited.
  symtab_lookup_program("CA    ", &number, attributes.data());
  EXPECT_EQ(number, 0);
  // "CA" shares the bucket of "AC" and "BB", so the search passes both and stops at the second.
  EXPECT_EQ(compiler_state.symbol_info.number, fourth);
}

// Inserting a name twice is allowed and makes two entries; a lookup returns the earlier one.
// Rewriting an entry changes its name but neither its bucket nor its link, so the entries behind
// it stay reachable.
TEST_F(SymtabTest, TheFirstEntryOfANameIsFoundAndARenamedEntryStaysInItsChain) {
  const int32_t first = add_program("AB    ", {24, 0, 0, 0, 0});
  const int32_t other = add_program("BA    ", {24, 2, 0, 0, 0});
  const int32_t again = add_program("AB    ", {24, 4, 0, 0, 0});
  int32_t number = 0;
  Attributes attributes{};
  symtab_lookup_program("AB    ", &number, attributes.data());
  EXPECT_EQ(number, first);
  // Renamed, the first entry no longer answers to its old name, nor to the new one, whose
  // bucket it is not in.
  symtab_write_entry(first, "XY    ", attributes.data());
  symtab_lookup_program("AB    ", &number, attributes.data());
  EXPECT_EQ(number, again);
  symtab_lookup_program("XY    ", &number, attributes.data());
  EXPECT_EQ(number, 0);
  // "BA" comes after the renamed entry in the chain, so finding it shows that the link was kept.
  symtab_lookup_program("BA    ", &number, attributes.data());
  EXPECT_EQ(number, other);
  // Renamed back, it is the first of its name again.
  symtab_write_entry(first, "AB    ", attributes.data());
  symtab_lookup_program("AB    ", &number, attributes.data());
  EXPECT_EQ(number, first);
}

TEST_F(SymtabTest, OnlyTheFirstSixNameBytesCount) {
  const int32_t number = add_program("LENGTH", {24, 0, 0, 0, 0});
  int32_t found = 0;
  Attributes attributes{};
  // The seventh byte enters neither the hash nor the comparison; otherwise this name would miss
  // the entry.
  symtab_lookup_program("LENGTHS", &found, attributes.data());
  EXPECT_EQ(found, number);
}

TEST_F(SymtabTest, TheTableHolds3640EntriesAndTheNextIsError105) {
  char name[7] = "      ";
  int32_t last = 0;
  for (int32_t i = 0; i < SYM_TABLE_CAPACITY; ++i) {
    // Seven bytes hold "N", five digits and the terminator, so the names run from N00000 to N03639
    // and are all different.
    std::snprintf(name, sizeof name, "N%05d", i);
    last = add_program(name, {24, 2 * i, 0, 0, 0});
  }
  EXPECT_EQ(last, -SYM_TABLE_CAPACITY);
  EXPECT_EQ(compiler_state.error_count, 0);
  int32_t number = 77;
  const Attributes attributes{24, 0, 0, 0, 0};
  symtab_insert_program("EXTRA ", attributes.data(), &number);
  // A refused insertion leaves the caller's number as it was, so the number alone does not tell
  // that it failed; the error count and the fatal flag do.
  EXPECT_EQ(number, 77);
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
  EXPECT_EQ(lines().back(), "Error no. 105 in line no. 0: Too many symbols in program.");
  int32_t found = 0;
  Attributes got{};
  symtab_lookup_program("EXTRA ", &found, got.data());
  // The refused name was not linked into a chain, and the last entry that fitted is still found.
  EXPECT_EQ(found, 0);
  symtab_lookup_program("N03639", &found, got.data());
  EXPECT_EQ(found, -SYM_TABLE_CAPACITY);
  // A new program starts empty.
  symtab_init_program();
  EXPECT_EQ(add_program("EXTRA ", attributes), -1);
}

// A negative value in a definitions entry marks it as interactive. The lookup hands out the value
// without its sign, -350 as 350, and records the mark in interactive_flag, while the current
// symbol keeps the stored sign.
TEST_F(SymtabTest, InteractiveEntriesAreFoundPositiveAndMarkTheLookup) {
  const int32_t number = add_definition("PICK  ", {5, -350, 1, 0, 0});
  add_definition("PLAIN ", {5, 351, 1, 0, 0});
  int32_t found = 0;
  Attributes attributes{};
  symtab_lookup_definitions("PICK  ", &found, attributes.data());
  EXPECT_EQ(found, number);
  EXPECT_EQ(attributes[SYM_VALUE], 350);
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_PENDING);
  EXPECT_EQ(compiler_state.symbol_info.attributes[SYM_VALUE], -350);  // the entry as stored
  symtab_lookup_definitions("PLAIN ", &found, attributes.data());
  // Finding a plain entry takes a pending mark back to 0; only INTERACTIVE_YES outlasts later
  // lookups.
  EXPECT_EQ(compiler_state.interactive_flag, 0);
  // Once the module is interactive, lookups keep it so.
  compiler_state.interactive_flag = INTERACTIVE_YES;
  symtab_lookup_definitions("PLAIN ", &found, attributes.data());
  symtab_lookup_definitions("PICK  ", &found, attributes.data());
  EXPECT_EQ(compiler_state.interactive_flag, INTERACTIVE_YES);
}

// The general lookup passes over entries of the EDA and GPA class even when the name matches. The
// class lookup needs class, type and name to agree, so "POINT " is not found as a GPA symbol.
TEST_F(SymtabTest, EdaAndGpaSymbolsAreFoundOnlyByTheClassLookup) {
  const int32_t gpa = add_definition("COLOR ", {SYM_TYPE_GPA, -12, SYM_CLASS_EDA_GPA, 0x0203, 1});
  const int32_t eda = add_definition("POINT ", {SYM_TYPE_EDA, 900, SYM_CLASS_EDA_GPA, 0, 0});
  int32_t found = 0;
  Attributes attributes{};
  symtab_lookup_definitions("COLOR ", &found, attributes.data());
  EXPECT_EQ(found, 0);
  symtab_lookup_definitions("POINT ", &found, attributes.data());
  EXPECT_EQ(found, 0);
  // Cleared here so that the check below sees the effect of the class lookup alone.
  compiler_state.interactive_flag = 0;
  symtab_lookup_class(SYM_CLASS_EDA_GPA, SYM_TYPE_GPA, "COLOR ", &found, attributes.data());
  EXPECT_EQ(found, gpa);
  EXPECT_EQ(attributes[SYM_VALUE], -12);  // no sign change, no interactive mark
  EXPECT_EQ(compiler_state.interactive_flag, 0);
  symtab_lookup_class(SYM_CLASS_EDA_GPA, SYM_TYPE_GPA, "POINT ", &found, attributes.data());
  EXPECT_EQ(found, 0);
  symtab_lookup_class(SYM_CLASS_EDA_GPA, SYM_TYPE_EDA, "POINT ", &found, attributes.data());
  EXPECT_EQ(found, eda);
}

TEST_F(SymtabTest, WalksGoByPositionAndEndWithMinusOne) {
  add_program("A     ", {24, 0, 0, 0, 0});
  add_program("B     ", {28, 0, 1, 0, 0});
  int32_t cursor = 0;
  char name[SYM_NAME_BYTES];
  Attributes attributes{};
  int32_t number = 0;
  std::vector<int32_t> seen;
  // The cursor is tested after each call, because the call that finds no further entry is the one
  // that sets it to SYM_WALK_END. That call also sets the number to 0.
  for (symtab_next_program(&cursor, name, attributes.data(), &number); cursor != SYM_WALK_END;
       symtab_next_program(&cursor, name, attributes.data(), &number)) {
    seen.push_back(number);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, -2}));
  EXPECT_EQ(number, 0);
  // sym_next reports positions as positive numbers that sym_fetch_abs finds again.
  cursor = 0;
  sym_next(&cursor);
  sym_next(&cursor);
  EXPECT_EQ(compiler_state.symbol_info.number, 2);
  EXPECT_EQ(std::string(compiler_state.symbol_info.name, 6), "B     ");
  // The type is spoilt so that the 28 below must have been read from the table again. The fetch
  // also turns position 2 into the program number -2.
  compiler_state.symbol_info.attributes[SYM_TYPE] = 0;
  sym_fetch_abs();
  EXPECT_EQ(compiler_state.symbol_info.number, -2);
  EXPECT_EQ(compiler_state.symbol_info.attributes[SYM_TYPE], 28);
  // Two entries have been visited, so the third step runs off the end.
  sym_next(&cursor);
  EXPECT_EQ(cursor, SYM_WALK_END);
  // An empty definitions table ends at once.
  cursor = 0;
  sym_next_definition(&cursor);
  EXPECT_EQ(cursor, SYM_WALK_END);
}

// A program symbol hides a definitions entry of the same name, and sym_lookup_definitions still
// reaches the hidden one. The token receives the type and the value found, with the interactive
// sign removed: -151 arrives as 151.
TEST_F(SymtabTest, LookupOfTheTokenSearchesTheProgramFirst) {
  const int32_t definition = add_definition("SIN   ", {0, -151, 1, 0, 0});
  set_token_name("SIN   ");
  int32_t number = 0;
  sym_lookup(&number);
  EXPECT_EQ(number, definition);
  EXPECT_EQ(compiler_state.token_record.word[TOKEN_TYPE], 0);
  EXPECT_EQ(compiler_state.token_record.word[TOKEN_VALUE], 151);
  const int32_t variable = add_program("SIN   ", {24, 6, 0, 0, 0});
  sym_lookup(&number);
  EXPECT_EQ(number, variable);
  EXPECT_EQ(compiler_state.token_record.word[TOKEN_TYPE], 24);
  EXPECT_EQ(compiler_state.token_record.word[TOKEN_VALUE], 6);
  sym_lookup_definitions(&number);
  EXPECT_EQ(number, definition);
  // Not found anywhere: the token is left alone.
  set_token_name("COS   ");
  compiler_state.token_record.word[TOKEN_TYPE] = 24;
  sym_lookup(&number);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(compiler_state.token_record.word[TOKEN_TYPE], 24);
}

// sym_define enters the token's name and words as a new program symbol, while sym_store writes the
// current symbol back. symbol_count follows only the listed types, so it can be smaller than the
// number of entries: after "X" and "OP" there are two entries and a count of 1.
TEST_F(SymtabTest, DefineAndStoreEnterAndCountProgramSymbols) {
  COMPILER_token_record& token = compiler_state.token_record;
  set_token_name("X     ");
  const int32_t words[] = {24, 4, 0, 0, 0};
  std::copy_n(words, 5, token.word);
  sym_define();
  EXPECT_EQ(compiler_state.symbol_info.number, -1);
  EXPECT_EQ(compiler_state.symbol_count, 1);
  // A type that is not listed is entered but not counted.
  set_token_name("OP    ");
  token.word[TOKEN_TYPE] = SYM_TYPE_OPERATOR;
  sym_define();
  EXPECT_EQ(compiler_state.symbol_info.number, -2);
  EXPECT_EQ(compiler_state.symbol_count, 1);
  // A definitions entry stored into the program table hides the entry; a program
  // symbol is rewritten in place.
  const int32_t definition = add_definition("PICK  ", {5, 300, 1, 0, 0});
  compiler_state.symbol_info.number = definition;
  sym_fetch();
  compiler_state.symbol_info.attributes[SYM_TYPE] = 24;
  // The current number is positive, so it names a definitions entry; the store makes a new program
  // symbol, -3, and puts that number into the current symbol. The second store then finds a
  // negative number and rewrites the entry without counting it again.
  sym_store();
  EXPECT_EQ(compiler_state.symbol_info.number, -3);
  EXPECT_EQ(compiler_state.symbol_count, 2);
  compiler_state.symbol_info.attributes[SYM_VALUE] = 10;
  sym_store();
  EXPECT_EQ(compiler_state.symbol_count, 2);
  // The current symbol is emptied first, so the name and the value 10 below must come from the
  // table.
  compiler_state.symbol_info = {};
  compiler_state.symbol_info.number = -3;
  sym_fetch();
  EXPECT_EQ(std::string(compiler_state.symbol_info.name, 6), "PICK  ");
  EXPECT_EQ(compiler_state.symbol_info.attributes[SYM_VALUE], 10);
}

// Only the first character decides: "9X" counts as generated, "A1" does not although it contains a
// digit.
TEST_F(SymtabTest, GeneratedNamesBeginWithABlankOrADigit) {
  const std::pair<const char*, int32_t> cases[] = {
      {" 0001 ", 1}, {"0001EL", 1}, {"9X    ", 1}, {"A1    ", 0}, {"_X    ", 0}};
  for (const auto& [name, generated] : cases) {
    std::memcpy(compiler_state.symbol_info.name, name, 6);
    EXPECT_EQ(sym_is_generated(), generated) << name;
  }
}

}  // namespace
