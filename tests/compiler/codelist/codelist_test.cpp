// The code listings: object records written straight into the object work file are listed
// line by line; a statement written through the intermediate-code routines is listed as
// its tokens.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/codegen/codegen.h"
#include "compiler/codelist/codelist.h"
#include "compiler/fixture/compiler_fixture.h"
#include "compiler/icode/icode.h"
#include "compiler/symbols/symtab.h"
#include "services/fm/fm.h"
#include "services/wf/wf.h"

namespace {

// Writes object records or statement tokens into the work files, runs one of the two listings over
// them and compares the lines the listing produced. Words pass through object() and
// object_double() straight to the object file, and end_object() then notes where they stop, so it
// has to come after the last write. Statement tests go through the ic_ routines instead and read
// the intermediate file. Both kinds of test share compiler_state, where the failure tests look for
// the error count and the fatal flag.
class CodelistTest : public CompilerTest {
 protected:
  // The file services and symbol table are started before the two work files are opened, because
  // each test writes to those slots straight away.
  void SetUp() override {
    CompilerTest::SetUp();
    start_files_and_symbols();
    IC__reset_state();
    open_work_file(COMPILER_INTERMEDIATE_SLOT, 37);
    open_work_file(COMPILER_OBJECT_SLOT, 16);
  }
  void TearDown() override {
    wf_stop();
    CompilerTest::TearDown();
  }

  // Each call writes at the current position, so successive calls build one continuous stream of
  // records. The count is a named local because the routine takes its arguments by address.
  static void object(std::vector<int32_t> words) {
    const auto n = static_cast<int32_t>(words.size());
    fm_ftn_write_words(&COMPILER_OBJECT_SLOT, &n, words.data());
  }
  // Stores the double as two words in memory order. On a little-endian machine 2.5 gives 0 and
  // then 0x40040000, which is why the listing shows the low word first.
  static void object_double(double value) {
    int32_t w[2];
    std::memcpy(w, &value, sizeof value);
    object({w[0], w[1]});
  }
  // Takes the end from the file's current position; a record written afterwards would lie beyond
  // the recorded end.
  static void end_object() {
    FM_position end{};
    fm_ftn_ask_position(&COMPILER_OBJECT_SLOT, &end);
    compiler_state.object_end = {end.block, end.word};
  }
  // A code line and a data line as the listing lays them out.
  static std::string code_line(const char* location, const char* value, char flag,
                               const char* description) {
    // Location, value and flag fill 16 columns, and the padding then puts the description at
    // column 40.
    std::string line = std::string(location) + "  " + value + " " + flag;
    line.resize(40, ' ');
    return line + description;
  }
  static std::string data_line(const char* location, const char* value, char flag,
                               const char* description) {
    // The 20 leading blanks move the fields into the DATA half, yet the description still starts
    // at column 40.
    std::string line(20, ' ');
    line += std::string(location) + "  " + value + " " + flag;
    line.resize(40, ' ');
    return line + description;
  }
};

// Data and code locations are counted apart: data starts at 000000, code at 000001. A data address
// or label operand takes two locations, so the location goes from 000004 to 000006 after X.
TEST_F(CodelistTest, ObjectRecordsAreListedWithLocationsInOctal) {
  symbol("X", {SYM_TYPE_NUMBER, 0});
  // Label 1 in the code is listed as L10 through the third attribute, 1, not through the value 9.
  // Label 7 matches no symbol and is listed as undefined.
  symbol("L10", {SYM_TYPE_LABEL, 9, 1});
  object({OBJECT_DATA_NUMBER, OBJECT_DATA_NUMBER_VALUE, 0});
  object_double(1.5);
  object({1, VM_LLN, 1, 3, 1, VM_PA, OBJECT_CODE_DATA_ADDRESS, 0, 1, VM_PNI, OBJECT_CODE_CONSTANT});
  object_double(2.5);
  // 77 is no instruction and prints as octal 000115; the word after it is again listed as an
  // instruction, EOP.
  object({1, VM_NASS, OBJECT_CODE_LABEL, 1, OBJECT_CODE_LABEL, 7, 1, 77, 1, VM_EOP});
  // The three words after NS are its operands and get no description. 500 is octal 764, and the
  // words 2 and 9 that follow it are listed bare.
  object({1, VM_NS, 1, 2, 1, 3, 1, 4, 1, 500, 1, 2, 1, 9, OBJECT_END});
  end_object();
  codelist_object_listing();
  const std::vector<std::string> expected = {
      "",
      "    PROGRAM               DATA          DESCRIPTION",
      "",
      "  LOC   VALUE  R      LOC   VALUE  R",
      "",
      data_line("000000", "000001", ' ', "NUM VAR"),
      data_line("000000", "000000", 'D', "     1.5"),
      code_line("000001", "000012", ' ', "LLN"),
      code_line("000002", "000003", ' ', "LINE 3"),
      code_line("000003", "000013", ' ', "PA"),
      code_line("000004", "000000", 'A', "X"),
      code_line("000006", "000014", ' ', "PNI"),
      code_line("000007", "000000", ' ', "     2.5"),
      "000010  000000",  // the double's high word, 0x40040000
      code_line("000011", "000023", ' ', "NASS"),
      code_line("000012", "000001", 'L', "L10"),
      code_line("000014", "000007", 'L', "UNDEFINED LABEL"),
      code_line("000016", "000115", ' ', "INVALID INSTRUCTION"),
      code_line("000017", "000047", ' ', "EOP"),
      code_line("000020", "000035", ' ', "NS"),
      "000021  000002",
      "000022  000003",
      "000023  000004",
      code_line("000024", "000764", ' ', "INVALID INSTRUCTION"),
      "000025  000002",
      "000026  000011",
  };
  std::vector<std::string> listed = lines();
  // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased and equals "".
  for (std::string& line : listed) line.erase(line.find_last_not_of(' ') + 1);
  std::vector<std::string> wanted = expected;
  for (std::string& line : wanted) line.erase(line.find_last_not_of(' ') + 1);
  EXPECT_EQ(listed, wanted);
  // Invalid instructions and undefined labels are remarks in the listing and do not count as
  // errors.
  EXPECT_EQ(compiler_state.error_count, 0);
}

// Here 77 stands where a record kind is expected, not an instruction value, so the EOP behind it
// is never listed.
TEST_F(CodelistTest, UnknownRecordKindEndsTheListing) {
  object({1, VM_NASS, 77, 1, VM_EOP, OBJECT_END});
  end_object();
  codelist_object_listing();
  // Guards the size() - 2 index below, which would wrap around with fewer than two lines.
  ASSERT_GE(lines().size(), 2u);
  EXPECT_EQ(lines().back(), "BAD DATA =       77");
  EXPECT_EQ(lines()[lines().size() - 2].substr(40), "NASS");
}

TEST_F(CodelistTest, FailedListingWriteKeepsTheModuleFromBeingWritten) {
  object({1, VM_EOP, OBJECT_END});
  end_object();
  // Refused after the records are written, so that the listing itself is the step that fails.
  refuse_listing();
  codelist_object_listing();
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(fm_slot(COMPILER_OBJECT_SLOT), FM_SLOT_CLOSED);
}

TEST_F(CodelistTest, StatementIsListedAsItsTokens) {
  symbol("X", {SYM_TYPE_NUMBER, 0});
  ic_write_statement_record(1.0);
  // The temporary vector lives until the end of the full expression, so its data() stays valid
  // throughout the call.
  ic_emit(std::vector<int32_t>{IC_OP_NUMBER, -1, 0, 0, 0}.data());
  ic_emit(ic_mark.word);
  COMPILER_token_record constant{};
  constant.word[0] = IC_OP_CONSTANT;
  TOKEN_set_double(&constant, 10.0);
  ic_emit(constant.word);
  ic_emit(std::vector<int32_t>{IC_OP_RELATION, 3, 2, 0, 0}.data());
  ic_emit(std::vector<int32_t>{IC_OP_ASSIGN, '=', 2, 0, 0}.data());
  ic_emit(ic_end_of_statement.word);
  codelist_statement_listing();
  ASSERT_EQ(lines().size(), 1u);
  // The mark is listed as @ and relation 3 as <=; the end-of-statement token leaves no trace in
  // the line.
  EXPECT_EQ(lines()[0], "X      @       10 <= =");
  EXPECT_EQ(compiler_state.error_count, 0);
  // The file stands where pass 2 left it: the next record follows the statement.
  ic_write_end_record();
  const FM_position start{0, 0};
  fm_ftn_set_position(&COMPILER_INTERMEDIATE_SLOT, &start);
  // One word for the record kind, two for the double 1.0, six tokens including the end of
  // statement, and one for the end record. If the listing had left the file anywhere else, the
  // last word read would not be IC_RECORD_END.
  std::vector<int32_t> words(1 + 2 + 6 * IC_INSTRUCTION_WORDS + 1);
  const auto n = static_cast<int32_t>(words.size());
  fm_ftn_read_words(&COMPILER_INTERMEDIATE_SLOT, &n, words.data());
  EXPECT_EQ(words.back(), IC_RECORD_END);
}

// Unlike the object listing test, this one expects the fatal flag as well as the counted error.
TEST_F(CodelistTest, FailedStatementListingIsAFatalError) {
  ic_write_statement_record(1.0);
  ic_emit(ic_end_of_statement.word);
  refuse_listing();
  codelist_statement_listing();
  EXPECT_EQ(compiler_state.error_count, 1);
  EXPECT_EQ(compiler_state.fatal_flag, 1);
}

}  // namespace
