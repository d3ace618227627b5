// Linking small programs: the image and executable of a main program and its
// sub-programs, the link map and closing lines, forward references, argument checks,
// the search list, and modules that are old, bad or out of range.
#include "linker/loader/link_fixture.h"

namespace {

// A main program of 10 code words (the module number and nine plain words) and 5 data
// words (a number, an entity and a two-word entity array), no symbols.
ModuleSpec ten_and_five() {
  ModuleSpec main;
  main.program_size = 10;
  main.data_size = 5;
  for (int32_t k = 0; k < 9; ++k) main.records.insert(main.records.end(), {1, 100 + k});
  main.records.insert(main.records.end(), {21, 25, 26, 2});
  return main;
}

// A sub-program of one argument and one code word.
ModuleSpec one_argument_sub(int32_t data_size = 3) {
  ModuleSpec sub;
  sub.flag = 1;
  sub.program_size = 2;
  sub.data_size = data_size;
  sub.arguments = {{24, 0}};
  sub.records = {1, 77, 30, data_size};
  return sub;
}

// A main program that calls name with the arguments through kind-4 records `calls` times.
ModuleSpec caller_of(const std::string& name, const ArgumentPairs& arguments, int32_t calls = 1) {
  ModuleSpec main;
  main.program_size = 1 + 4 * calls;
  main.calls = {{name, arguments}};
  for (int32_t k = 0; k < calls; ++k) main.records.insert(main.records.end(), {4, 1});
  return main;
}

// A main program that calls first, then second (no arguments).
ModuleSpec caller_of_two(const std::string& first, const std::string& second) {
  ModuleSpec main = caller_of(first, {});
  main.calls.push_back({second, {}});
  main.program_size = 9;
  main.records.insert(main.records.end(), {4, 2});
  return main;
}

// A sub-program of 5 code words that calls name once (no arguments).
ModuleSpec sub_calling(const std::string& name) {
  ModuleSpec sub;
  sub.flag = 1;
  sub.program_size = 5;
  sub.calls = {{name, {}}};
  sub.records = {4, 1};
  return sub;
}

// A line of the link map: the name in 28 columns, then four numbers in 6 columns each.
std::string map_line(const std::string& name, int32_t code_block, int32_t code_word, int32_t data_block,
                     int32_t data_word) {
  char line[80];
  snprintf(line, sizeof line, " %-28s%6d%6d%6d%6d\n", name.c_str(), code_block, code_word, data_block,
           data_word);
  return line;
}

TEST_F(LinkTest, MainProgramAloneGivesTheImageLayout) {
  write_module("prog.vei", ten_and_five());
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN);
  const std::string vex = executable("prog");
  ASSERT_EQ(vex.size(), 18u + 4 * 25);
  EXPECT_EQ(vex.substr(0, 2), std::string("\x06\x00", 2));
  EXPECT_EQ(word_at(vex, 2), 0);  // module table (0, 16)
  EXPECT_EQ(word_at(vex, 6), 16);
  EXPECT_EQ(word_at(vex, 10), 0);  // symbol table (0, 15)
  EXPECT_EQ(word_at(vex, 14), 15);
  EXPECT_EQ(image_word(vex, 0), 1);  // module number
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(image_word(vex, 1 + k), 100 + k);
  for (int32_t k = 10; k < 15; ++k) EXPECT_EQ(image_word(vex, k), 0);
  EXPECT_EQ(image_word(vex, 15), 0);  // the main module's symbol count
  const std::vector<int32_t> module_table = {1, 4, image_word(vex, 18), 0, 0, 0, 10, 0, 15};
  for (size_t k = 0; k < module_table.size(); ++k)
    EXPECT_EQ(image_word(vex, 16 + int32_t(k)), module_table[k]);
  EXPECT_EQ(vex.substr(18 + 4 * 18, 4), "prog");
  EXPECT_EQ(link_error_count(), 0);
  EXPECT_EQ(link_output_type(), 0);  // the output type once written

  const std::string lines = listing();
  EXPECT_NE(lines.find("TESSARIMATH VELT LINKER"), std::string::npos);
  EXPECT_NE(lines.find(" PROGRAM NAME                  PROG  PROG  DATA  DATA"), std::string::npos);
  EXPECT_NE(lines.find(map_line("prog", 0, 0, 0, 10)), std::string::npos) << lines;
  EXPECT_NE(lines.find("LINKING COMPLETE"), std::string::npos);
  EXPECT_NE(lines.find("\nPROGRAM SIZE = 0000 0025\n"), std::string::npos);
}

TEST_F(LinkTest, NamesWithExtensionsAndANewerRevisionLink) {
  ModuleSpec main = ten_and_five();
  main.revision = 7;
  write_module("prog.vei", main);
  EXPECT_EQ(link("prog.vei"), LINK_RESULT_WRITTEN);
  EXPECT_EQ(executable("prog").size(), 18u + 4 * 25);
  EXPECT_EQ(link("prog.ves"), LINK_RESULT_WRITTEN);
}

TEST_F(LinkTest, AnImageOfOneWholeBlockIsWrittenWhole) {
  // 500 code words and 1 data word; no symbols (1 word) and a module table of 9 words.
  ModuleSpec main;
  main.program_size = 501;
  main.data_size = 1;
  for (int32_t k = 0; k < 500; ++k) main.records.insert(main.records.end(), {1, k});
  main.records.push_back(25);
  write_module("prog.vei", main);
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN);
  const std::string vex = executable("prog");
  ASSERT_EQ(vex.size(), 18u + 4 * 512);
  EXPECT_EQ(image_word(vex, 500), 499);
  EXPECT_NE(listing().find("PROGRAM SIZE = 0001 0000"), std::string::npos);
}

TEST_F(LinkTest, TwoCallsOfALaterModuleArePatchedThroughOneChain) {
  write_module("prog.vei", caller_of("SUB", {{24, 0}}, 2));
  write_module("sub.vei", one_argument_sub());
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  ASSERT_FALSE(vex.empty());
  // Main: 9 code words, no data; SUB's code at (0, 9), its data at (0, 11).
  for (int32_t reference : {1, 5}) {
    EXPECT_EQ(image_word(vex, reference), 0);
    EXPECT_EQ(image_word(vex, reference + 1), 9);
    EXPECT_EQ(image_word(vex, reference + 2), 0);
    EXPECT_EQ(image_word(vex, reference + 3), 11);
  }
  EXPECT_EQ(image_word(vex, 9), 2);  // SUB's module number
  EXPECT_EQ(image_word(vex, 10), 77);
  EXPECT_NE(listing().find(map_line("SUB", 0, 9, 0, 11)), std::string::npos);
}

TEST_F(LinkTest, CallsOfALoadedModuleFromASubProgramAreResolvedAtOnce) {
  const ModuleSpec main = caller_of_two("A", "B");
  const ModuleSpec a = sub_calling("b");
  ModuleSpec b;
  b.flag = 1;
  b.program_size = 2;
  b.records = {1, 5};
  write_module("prog.vei", main);
  write_module("a.vei", a);
  write_module("b.vei", b);
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  // A at (0, 9), B at (0, 14); A's call of "b" finds B by name without regard to case.
  EXPECT_EQ(image_word(vex, 10), 0);
  EXPECT_EQ(image_word(vex, 11), 14);
  EXPECT_EQ(image_word(vex, 13), 16);
  EXPECT_EQ(image_word(vex, 5 + 1), 14);
}

TEST_F(LinkTest, ArgumentMismatchesAreListedAndCounted) {
  struct Case {
    ArgumentPairs call;
    ArgumentPairs declared;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{{24, 0}, {24, 0}, {24, 0}},
       {{24, 0}, {24, 0}},
       {"In SUB called from prog. Wrong number of arguments"}},
      {{{24, 0}, {22, 0}, {24, 0}, {25, 4}},
       {{24, 0}, {24, 0}, {24, 0}, {25, 5}},
       {"In SUB called from prog. Wrong type in argument 2",
        "In SUB called from prog. Wrong dimension in argument 4"}},
  };
  for (const Case& c : cases) {
    ModuleSpec sub = one_argument_sub();
    sub.arguments = c.declared;
    write_module("prog.vei", caller_of("SUB", c.call));
    write_module("sub.vei", sub);
    const int32_t errors = static_cast<int32_t>(c.lines.size());
    EXPECT_EQ(link("prog"), errors);
    const std::string lines = listing();
    for (const std::string& line : c.lines) EXPECT_NE(lines.find(line), std::string::npos) << lines;
    EXPECT_NE(lines.find(errors == 1 ? "   1 LINKER ERROR\n" : "   2 LINKER ERRORS\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("LINKING TERMINATED"), std::string::npos);
    EXPECT_TRUE(executable("prog").empty());
  }
}

TEST_F(LinkTest, ModulesAreFoundThroughTheSearchListAfterTheCurrentDirectory) {
  std::filesystem::create_directory("lib");
  std::filesystem::create_directory("other");
  write_file("VEI.SEA", "other\nlib\n");
  write_module("prog.vei", caller_of("SUB", {{24, 0}}));
  write_module("lib/sub.vei", one_argument_sub(7));
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const size_t from_search_list = executable("prog").size();
  EXPECT_EQ(image_word(executable("prog"), 4), 7);  // SUB's data after its 2 code words

  // The current directory's SUB has 3 data words, not 7: the image is 4 words shorter.
  write_module("sub.vei", one_argument_sub(3));
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN);
  EXPECT_EQ(executable("prog").size(), from_search_list - 16);
}

TEST_F(LinkTest, SearchListInTheUtilityDirectoryServesWhenTheCurrentOneHasNone) {
  std::filesystem::create_directories("util");
  std::filesystem::create_directories("lib");
  write_file("util/VEI.SEA", dir_.file("lib") + "\n");
  write_module("lib/sub.vei", one_argument_sub());
  write_module("prog.vei", caller_of("SUB", {{24, 0}}));
  // The utility directory is taken when the file layer starts.
  setenv("KORA_UTIL", dir_.file("util").c_str(), 1);
  reset();
  int32_t status = 0;
  fm1900_(&status);
  start_listing();
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  unsetenv("KORA_UTIL");
}

TEST_F(LinkTest, AModuleFoundNowhereIsAnUndefinedSymbol) {
  ModuleSpec main = caller_of("NOPE", {});
  main.calls.push_back({"NEVER", {}});
  main.program_size = 9;
  main.records.insert(main.records.end(), {4, 2});
  write_module("prog.vei", main);
  EXPECT_EQ(link("prog"), 2);
  const std::string lines = listing();
  EXPECT_NE(lines.find("Undefined symbol NOPE referenced by prog\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Undefined symbol NEVER referenced by prog\n"), std::string::npos);
  EXPECT_TRUE(executable("prog").empty());
}

// Called names are upper case, module files lower case: a call finds the lower-case file
// before any other name that differs only in case (sub.vei before Sub.vei).
TEST_F(LinkTest, UpperCaseCallNamesLinkTheLowerCaseModule) {
  write_module("prog.vei", caller_of("SUB", {{24, 0}}));
  write_module("sub.vei", one_argument_sub(3));
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string alone = executable("prog");
  write_module("Sub.vei", one_argument_sub(7));
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  EXPECT_EQ(executable("prog"), alone);
}

// A name found nowhere is undefined for every module that calls it, each call listed.
TEST_F(LinkTest, ANameFoundNowhereIsUndefinedForEachCaller) {
  write_module("prog.vei", caller_of_two("NOPE", "A"));
  write_module("a.vei", sub_calling("nope"));
  EXPECT_EQ(link("prog"), 2);
  const std::string lines = listing();
  EXPECT_NE(lines.find("Undefined symbol NOPE referenced by prog\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Undefined symbol nope referenced by A\n"), std::string::npos) << lines;
}

TEST_F(LinkTest, KindSixSetsTheIndirectionBitAndSymbolsAreRelocated) {
  ModuleSpec main;
  main.program_size = 100;
  main.data_size = 6;
  main.records = {6, 3};
  for (int32_t k = 0; k < 97; ++k) main.records.insert(main.records.end(), {1, 0});
  main.records.insert(main.records.end(), {30, 6});
  main.labels = {50};
  main.symbols = {{"X", 24, 0, 0, 0, 2}, {"ARG", 24, 0, 0, 0, -3}, {"L1", 28, 1, 0, 0, 50}};
  write_module("prog.vei", main);
  ASSERT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  EXPECT_EQ(image_word(vex, 1), 32768);
  EXPECT_EQ(image_word(vex, 2), 103);
  // Symbols at (0, 106): the count, then 9 words per symbol.
  EXPECT_EQ(image_word(vex, 106), 3);
  const std::vector<std::pair<int32_t, int32_t>> relocated = {{0, 102}, {32768, 103}, {0, 50}};
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(image_word(vex, 107 + 9 * k + 7), relocated[size_t(k)].first);
    EXPECT_EQ(image_word(vex, 107 + 9 * k + 8), relocated[size_t(k)].second);
  }
  EXPECT_EQ(vex.substr(18 + 4 * 107, 8), std::string("X     \0\0", 8));
}

TEST_F(LinkTest, DataRecordsLayOutTheirWords) {
  ModuleSpec main;
  main.program_size = 1;
  const auto [low, high] = double_words(2.5);
  // A string of 5 (2 + 2 words), a literal "HI" (2 + 1), a numeric temporary of 1 (3),
  // then a value into the temporary's element and text into the string.
  main.records = {27, 5, 28, 2, 0x4948, 32, 1, 22, 8, low, high, 29, 1, 3, 0x434241};
  main.data_size = 10;
  write_module("prog.vei", main);
  ASSERT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  const std::vector<int32_t> data = {5, 3, 0x00434241, 0x20, 2, 2, 0x4948, 1, low, high};
  for (size_t k = 0; k < data.size(); ++k) EXPECT_EQ(image_word(vex, 1 + int32_t(k)), data[k]) << k;
}

// Modules the linker must refuse, with the message and the result.
TEST_F(LinkTest, BadModulesAreRefused) {
  struct Case {
    const char* what;
    ModuleSpec module;
    std::string truncate_to;  // when set, the file's first bytes only
    std::string message;
    int32_t result;
  };
  auto with = [](auto change) {
    ModuleSpec module = ten_and_five();
    change(module);
    return module;
  };
  std::vector<Case> cases = {
      {"revision 5", with([](ModuleSpec& m) { m.revision = 5; }), "",
       "File prog has a pre-V10 revision.  Please recompile", -1},
      {"26 arguments", with([](ModuleSpec& m) {
         m.arguments.assign(26, {24, 0});
       }),
       "", "File prog is bad", -1},
      {"negative data size", with([](ModuleSpec& m) { m.data_size = -1; }), "", "File prog is bad", -1},
      {"sub-program as main", with([](ModuleSpec& m) { m.flag = 1; }), "", "prog is not a main program",
       -1},
      {"unknown kind", with([](ModuleSpec& m) { m.records.insert(m.records.begin(), 7); }), "",
       "Error loading prog*Invalid relocation flag", -1},
      {"code short of the data", with([](ModuleSpec& m) { m.program_size = 11; }), "",
       "Error loading prog. - Address error", -1},
      {"code past its area", with([](ModuleSpec& m) { m.program_size = 9; }), "",
       "Error loading prog. - Address error", -1},
      {"address past the code area", with([](ModuleSpec& m) {
         m.program_size = 10;
         m.records[16] = 3;  // the last code record: a data address of two words
       }),
       "", "Error loading prog. - Address error", -1},
      // Sizes that the module's own records could never fill, refused before memory is taken.
      {"code larger than the file", with([](ModuleSpec& m) { m.program_size = 10 + 512; }), "",
       "File prog is bad", -1},
      {"data of 2^28 words", with([](ModuleSpec& m) { m.data_size = 1 << 28; }), "", "File prog is bad",
       -1},
      {"data of 2^31 - 1 words", with([](ModuleSpec& m) { m.data_size = INT32_MAX; }), "",
       "File prog is bad", -1},
      {"label out of range", with([](ModuleSpec& m) {
         m.records[0] = 2;
         m.program_size = 11;
       }),
       "", "File prog is bad", -1},
      {"external out of range", with([](ModuleSpec& m) {
         m.records[0] = 4;
         m.program_size = 13;
       }),
       "", "File prog is bad", -1},
      {"data past its area", with([](ModuleSpec& m) { m.records.back() = 3; }), "", "File prog is bad",
       -1},
      {"value outside the data", with([](ModuleSpec& m) {
         m.records.insert(m.records.end(), {22, 4, 0, 0});
       }),
       "", "File prog is bad", -1},
      {"string of 133", with([](ModuleSpec& m) {
         m.records.insert(m.records.end(), {29, 0, 133});
       }),
       "", "File prog is bad", -1},
      {"called name with a directory", with([](ModuleSpec& m) {
         m.calls = {{"../x", {}}};
       }),
       "", "File prog is bad", -1},
      {"empty called name", with([](ModuleSpec& m) {
         m.calls = {{"", {}}};
       }),
       "", "File prog is bad", -1},
      {"51 externals", with([](ModuleSpec& m) {
         m.calls.assign(51, {"S", {}});
       }),
       "", "Too many externals defined", 1},
      {"1001 labels", with([](ModuleSpec& m) { m.labels.assign(1001, 1); }), "",
       "Too many labels in prog", 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_module("prog.vei", c.module);
    EXPECT_EQ(link("prog"), c.result);
    const std::string lines = listing();
    EXPECT_NE(lines.find(c.message + "\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("LINKING COMPLETE"), std::string::npos);
    EXPECT_TRUE(executable("prog").empty());
  }
}

// A module far larger than what is read of it at a time, its records crossing every
// boundary of the reading: plain words in long runs, inline doubles and data addresses
// among them, land where they belong.
TEST_F(LinkTest, LargeModulesLoadWordForWord) {
  constexpr int32_t kWords = 40000;
  // Data address 1 of a module whose data follows its code words and module number.
  const int32_t data_word = kWords + 2;
  ModuleSpec main;
  main.data_size = 2;
  std::vector<int32_t> expected;
  for (int32_t k = 1; expected.size() < kWords; ++k) {
    if (k % 3001 == 0) {
      main.records.insert(main.records.end(), {5, k, -k});
      expected.insert(expected.end(), {k, -k});
    } else if (k % 7919 == 0) {
      main.records.insert(main.records.end(), {3, 1});
      expected.insert(expected.end(), {data_word / 512, data_word % 512});
    } else {
      main.records.insert(main.records.end(), {1, k});
      expected.push_back(k);
    }
  }
  ASSERT_EQ(expected.size(), size_t{kWords});
  main.program_size = kWords + 1;
  main.records.push_back(21);
  write_module("prog.vei", main);
  ASSERT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  for (int32_t k = 0; k < kWords; ++k) ASSERT_EQ(image_word(vex, 1 + k), expected[size_t(k)]) << k;
}

// Data records and labels between the code records, across the boundaries of what is
// read and written at a time: each area gets its own words, in the order of its records.
TEST_F(LinkTest, CodeAndDataRecordsBetweenEachOtherLandInTheirAreas) {
  constexpr int32_t kCodeWords = 40000;
  constexpr int32_t kLabelOffset = 700;
  ModuleSpec main;
  main.labels = {kLabelOffset};
  std::vector<int32_t> code;
  std::vector<int32_t> data;
  for (int32_t k = 1; code.size() < kCodeWords; ++k) {
    if (k % 101 == 0) {
      main.records.insert(main.records.end(), {28, 2, 0x4241 + k});
      data.insert(data.end(), {2, 2, 0x4241 + k});
    } else if (k % 211 == 0 && code.size() + 2 <= kCodeWords) {
      main.records.insert(main.records.end(), {2, 1});
      code.insert(code.end(), {kLabelOffset / 512, kLabelOffset % 512});
    } else {
      main.records.insert(main.records.end(), {1, k});
      code.push_back(k);
    }
  }
  main.program_size = kCodeWords + 1;
  main.data_size = static_cast<int32_t>(data.size());
  write_module("prog.vei", main);
  ASSERT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  const std::string vex = executable("prog");
  for (int32_t k = 0; k < kCodeWords; ++k) ASSERT_EQ(image_word(vex, 1 + k), code[size_t(k)]) << k;
  for (int32_t k = 0; k < main.data_size; ++k)
    ASSERT_EQ(image_word(vex, main.program_size + k), data[size_t(k)]) << k;
}

TEST_F(LinkTest, TruncatedModulesAreReadFailures) {
  const std::string whole = module_bytes(ten_and_five());
  for (size_t length : {size_t{1}, size_t{10}, size_t{30}, whole.size() - 2}) {
    SCOPED_TRACE(length);
    write_file("prog.vei", whole.substr(0, length));
    EXPECT_EQ(link("prog"), -1);
    const std::string lines = listing();
    EXPECT_NE(lines.find("Error linking module prog - "), std::string::npos) << lines;
    EXPECT_TRUE(executable("prog").empty());
  }
}

TEST_F(LinkTest, LimitsOfTheCallTableAndTheLabelsLoad) {
  ModuleSpec main = ten_and_five();
  main.labels.assign(1000, 1);
  write_module("prog.vei", main);
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
  ModuleSpec sub;
  sub.flag = 1;
  write_module("sub.vei", sub);
  main.calls.assign(50, {"SUB", {}});
  write_module("prog.vei", main);
  EXPECT_EQ(link("prog"), LINK_RESULT_WRITTEN) << listing();
}

// Listing lines on the console; the line numbered refused_line (from 0) is refused, and
// the listing device writes nothing after it.
std::vector<std::string> console_lines;
size_t refused_line = SIZE_MAX;

int32_t console_line(int32_t length, const char* text) {
  if (console_lines.size() == refused_line) return 1;
  console_lines.emplace_back(text, static_cast<size_t>(length));
  return 0;
}

class LinkListingTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    list_device_close();
    UI_set_list_methods(UI_default_flush, console_line);
    select_listing(LIST_KIND_CONSOLE, "");
    int32_t status = 0;
    list_device_open(&status);
  }

  // The result of a link with the listing line `refused` refused.
  int32_t link_refusing(const std::string& name, size_t refused) {
    console_lines.clear();
    refused_line = refused;
    const int32_t result = link(name);
    refused_line = SIZE_MAX;
    int32_t status = 0;
    list_device_open(&status);  // a fresh start of the failed device
    return result;
  }
};

// Every closing line of a link is checked as the lines of the link map are: one that
// cannot be written makes the link fatal, and no executable is left behind.
TEST_F(LinkListingTest, AClosingLineThatCannotBeWrittenFailsTheLink) {
  write_module("prog.vei", ten_and_five());
  ASSERT_EQ(link_refusing("prog", SIZE_MAX), LINK_RESULT_WRITTEN);
  const std::vector<std::string> complete = console_lines;
  ASSERT_GE(complete.size(), 5u);
  EXPECT_EQ(complete[complete.size() - 4], "LINKING COMPLETE");
  std::filesystem::remove("prog.vex");
  // "", "LINKING COMPLETE", "", "PROGRAM SIZE = ..." and the blank line before the image.
  for (size_t refused = complete.size() - 5; refused < complete.size(); ++refused) {
    EXPECT_EQ(link_refusing("prog", refused), LINK_RESULT_FATAL) << complete[refused];
    EXPECT_EQ(link_error_count(), -1) << refused;
    EXPECT_EQ(executable("prog"), "") << refused;
  }

  write_module("prog.vei", caller_of("SUB", {{24, 0}}));
  ASSERT_EQ(link_refusing("prog", SIZE_MAX), 1);
  const std::vector<std::string> terminated = console_lines;
  ASSERT_GE(terminated.size(), 4u);
  EXPECT_EQ(terminated.back(), "LINKING TERMINATED");
  for (size_t refused = terminated.size() - 4; refused < terminated.size(); ++refused) {
    EXPECT_EQ(link_refusing("prog", refused), LINK_RESULT_FATAL) << terminated[refused];
  }
}

TEST_F(LinkTest, MissingMainAndUnwritableExecutable) {
  EXPECT_EQ(link("absent"), -1);
  EXPECT_NE(listing().find("Error linking module absent - "), std::string::npos);

  // An executable that cannot replace the old one (a directory of that name): reported,
  // and the old one left as it was.
  write_module("prog.vei", ten_and_five());
  std::filesystem::create_directory("prog.vex");
  write_file("prog.vex/kept", "old");
  EXPECT_EQ(link("prog"), LINK_RESULT_NOT_WRITTEN);
  EXPECT_NE(listing().find("***ERROR*** COULD NOT LINK: prog\n"), std::string::npos);
  EXPECT_EQ(read_file("prog.vex/kept"), "old");
  EXPECT_EQ(link_output_type(), 0);
}

}  // namespace
