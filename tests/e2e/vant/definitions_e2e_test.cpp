// The language definitions file of the build (lang/08.kof) and its builder: the example
// program compiles and links against it, and the builder refuses a bad source line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/definitions/definitions_file_writer.h"
#include "e2e/vant/program_run.h"
#include "e2e/vant/vant_fixture.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Writes the source as definitions.txt in the test's directory and runs the builder on it. The
// builder's messages start with the full path of the file concerned, so callers put dir.file()
// before the texts they expect. The output name is taken relative to dir and may lie in a
// directory that does not exist, which is how the write failure is tested.
ProgramRun run_builder(const TempDir& dir, const std::string& source,
                       const std::string& output = "08.kof") {
  write_file(dir.file("definitions.txt"), source);
  return run_program(built_file("lang/velt_definitions"),
                     {"velt_definitions", dir.file("definitions.txt"), dir.file(output)},
                     {"PATH=/usr/bin:/bin"}, dir.path());
}

// The example set copied to work/, and vant run on it with the build's definitions.
struct ExampleSet {
  // The members are initialised before this body runs, so work and tmp already hold their paths
  // here, but the directories themselves still have to be made.
  ExampleSet() {
    fs::create_directory(work);
    fs::create_directory(tmp);
    // Three levels up from tests/e2e/vant is the root of the source tree. The path comes from
    // __FILE__, so the examples are read from the sources and not from the build; a relative
    // __FILE__ would be resolved against the directory the test runs in.
    const fs::path examples = fs::path(__FILE__).parent_path() / "../../../examples";
    for (const char* name : {"survey.lst", "survey.ves", "measure.ves", "title.ves"})
      fs::copy_file(examples / name, work + "/" + name);
  }
  // With KORA_08_FILE set to definitions when it is not empty.
  ProgramRun vant(const std::vector<std::string>& arguments, const std::string& options = "") const {
    // The first element is the program's own name, argv[0]; the caller's arguments follow it.
    std::vector<std::string> argv{"vant"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The home, the temporary files and the environment file all point into this set's own
    // directory, so sets do not share them with each other.
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + dir.path(),
                                         "KORA_TMP_DIR=" + tmp,
                                         "KORA_ENV_FILE=" + dir.file("kora_env.dat")};
    // With an empty name the variable is left out altogether, not set to an empty value, and vant
    // has to use the definitions installed with it.
    if (!definitions.empty()) environment.push_back("KORA_08_FILE=" + definitions);
    if (!options.empty()) environment.push_back("KORA_OPTION=" + options);
    return run_program(built_file("apps/vant/vant"), argv, environment, work);
  }
  // dir must stay declared before work and tmp: members are initialised in the order of
  // declaration, and both paths are made from it.
  TempDir dir;
  const std::string work = dir.file("work"), tmp = dir.file("tmp");
  // Not const, unlike the paths, so that a test can point the same set at another definitions file
  // between runs.
  std::string definitions = built_file("lang/08.kof");
};

// The example set as the README's main command runs it: the list file compiled, the main
// program linked with the sub-programs it calls.
TEST(BuiltDefinitions, ExampleSetCompilesAndLinks) {
  const ExampleSet set;
  const std::string& work = set.work;
  const std::string& tmp = set.tmp;
  // Compiling and linking are two separate runs, so the second one has only the files that the
  // first left in work.
  const ProgramRun compiled = set.vant({"-c", "-list", "survey.lst"});
  const ProgramRun linked = set.vant({"-l", "survey"});
  for (const ProgramRun* run : {&compiled, &linked}) {
    // This has to hold before the exit code is read, which means something only for a process that
    // ended by itself.
    ASSERT_TRUE(run->exited);
    EXPECT_EQ(run->exit_code, 0) << run->errors;
    // The texts are searched as well as the exit code, so an error that is printed but not counted
    // still fails the test.
    EXPECT_EQ(run->output.find("FAILED"), std::string::npos) << run->output;
    EXPECT_EQ(run->output.find("Error no."), std::string::npos) << run->output;
  }
  EXPECT_NE(compiled.output.find(" *** 3 VELT PROGRAMS COMPILED WITHOUT ERROR\n"), std::string::npos)
      << compiled.output;
  EXPECT_NE(compiled.output.find(" INTERACTIVE LINK FILE\n"), std::string::npos) << compiled.output;
  EXPECT_NE(linked.output.find(" LINKING COMPLETE\n"), std::string::npos) << linked.output;
  EXPECT_NE(linked.output.find(" *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"), std::string::npos)
      << linked.output;
  // The whole content of work is compared, so a stray file fails too. Each of the three programs
  // leaves a .vei module, but only survey, the main program, gets a .vex.
  EXPECT_EQ(entries_of(work),
            (std::vector<std::string>{"measure.vei", "measure.ves", "survey.lst", "survey.vei",
                                      "survey.ves", "survey.vex", "title.vei", "title.ves"}));
  // tmp was handed over as KORA_TMP_DIR, so this shows that both runs removed their temporary
  // files.
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A sub-program that fails to compile keeps its old module, which is not what the run was
// asked to build: a main program that calls it is not linked with it, in the same run.
TEST(BuiltDefinitions, AMainProgramIsNotLinkedWithASubProgramThatFailedToCompile) {
  const ExampleSet set;
  // A good run first: it leaves the modules and the executable that the failing runs below must
  // neither use nor replace.
  ASSERT_TRUE(set.vant({"-c", "-l", "-list", "survey.lst"}).exited);
  const std::string executable = read_file(set.work + "/survey.vex");
  ASSERT_FALSE(executable.empty());
  // The added last line makes title fail from here on, while title.vei from the good run still
  // lies in work. A linker that looked only for the file would find it.
  write_file(set.work + "/title.ves", read_file(set.work + "/title.ves") + "NOT A STATEMENT\n");
  // The main program alone, and the main program with the failed one in the list.
  write_file(set.work + "/main.lst", "title\nsurvey\n");
  // The source stays broken between the two passes, so the second starts from the same state as
  // the first, provided that the first left the executable alone.
  for (const char* list : {"survey.lst", "main.lst"}) {
    SCOPED_TRACE(list);
    const ProgramRun run = set.vant({"-c", "-l", "-list", list});
    ASSERT_TRUE(run.exited);
    // The output is cut at the linker's heading, so that the checks below cannot be met by what
    // the compile part printed about title.
    const size_t link_part = run.output.find(" TESSARIMATH VELT LINKER\n");
    ASSERT_NE(link_part, std::string::npos) << run.output;
    const std::string linking = run.output.substr(link_part);
    EXPECT_TRUE(contains(linking, "\n  \n ***ERROR*** NOT LINKED, COMPILATION FAILED: title\n  \n"))
        << linking;
    EXPECT_FALSE(contains(linking, "LINKING COMPLETE")) << linking;
    EXPECT_TRUE(contains(linking, " *** 0 VELT PROGRAMS LINKED WITHOUT ERROR\n")) << linking;
    EXPECT_TRUE(contains(linking, "FAILED LINKING, ")) << linking;
    // Searched only after the FAILED LINKING heading, because the name survey may also stand
    // earlier in the linker's output.
    EXPECT_TRUE(contains(linking.substr(linking.find("FAILED LINKING, ")), "\n survey\n")) << linking;
    // The old executable must be left byte for byte as it was. Comparing inside EXPECT_TRUE keeps
    // the binary content out of the failure message.
    EXPECT_TRUE(read_file(set.work + "/survey.vex") == executable);
  }
}

// The case options fold the final name of a file the user names, and nothing else: not
// the directories the user typed, not the definitions file (named by KORA_08_FILE or the
// one that came with vant), not the search for the called modules.
TEST(BuiltDefinitions, TheCaseOptionsLeaveDirectoriesAndTheSystemsFilesAlone) {
  ExampleSet set;
  // Both directory names have mixed case, so folding the whole path in either direction would miss
  // the file.
  fs::create_directories(set.dir.file("Lang/Defs"));
  fs::copy_file(built_file("lang/08.kof"), set.dir.file("Lang/Defs/08.kof"));
  // Beside it a file that only folding would name.
  write_file(set.dir.file("Lang/Defs/08.KOF"), "not a definitions file");
  fs::create_directory(set.work + "/Progs");
  // Mixed case in the directory and in the name shows how far folding goes: with -UPPER,
  // Progs/Title must give Progs/TITLE.VEI, not PROGS/TITLE.VEI.
  fs::copy_file(set.work + "/title.ves", set.work + "/Progs/Title.ves");
  // For these files -HINAME expects the same names as -UPPER, and -LONAME the same as -LOWER. In
  // the search list's name only the extension follows the option: VEI.SEA or VEI.sea.
  const struct {
    const char* option;
    const char* main_module;  // as written, by the final name's folding
    const char* measure_module;
    const char* title_module;
    const char* search_list;  // the search list's name unfolded, with its extension's case
  } cases[] = {{"-UPPER", "SURVEY.VEI", "MEASURE.VEI", "Progs/TITLE.VEI", "VEI.SEA"},
               {"-LOWER", "survey.vei", "measure.vei", "Progs/title.vei", "VEI.sea"},
               {"-HINAME", "SURVEY.VEI", "MEASURE.VEI", "Progs/TITLE.VEI", "VEI.SEA"},
               {"-LONAME", "survey.vei", "measure.vei", "Progs/title.vei", "VEI.sea"}};
  for (const auto& c : cases) {
    // Each option runs twice, with the definitions named by a path and with an empty name, which
    // makes vant fall back on the installed ones: 4 x 2 = 8 rounds on one set.
    for (const std::string& definitions : {set.dir.file("Lang/Defs/08.kof"), std::string()}) {
      SCOPED_TRACE(std::string(c.option) + (definitions.empty() ? ", installed definitions" : ""));
      set.definitions = definitions;
      const ProgramRun list = set.vant({"-c", "-l", "-list", "survey.lst"}, c.option);
      EXPECT_TRUE(contains(list.output, " *** 3 VELT PROGRAMS COMPILED WITHOUT ERROR\n")) << list.output;
      EXPECT_TRUE(contains(list.output, " *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n")) << list.output;
      EXPECT_TRUE(fs::exists(set.work + "/" + c.main_module));
      // The name is given without an extension and with a directory in front, as a user would type
      // it.
      const ProgramRun in_directory = set.vant({"-c", "Progs/Title"}, c.option);
      EXPECT_TRUE(contains(in_directory.output, " *** 1 VELT PROGRAM COMPILED WITHOUT ERROR\n"))
          << in_directory.output;
      EXPECT_TRUE(fs::exists(set.work + "/" + c.title_module));
      // A called module found through the search list, not through a file that only
      // folding would name.
      fs::create_directories(set.work + "/Lib");
      // With its module moved out of work, measure can be linked only if the search list is read
      // and Lib is searched. The directory itself stays from round to round, which
      // create_directories accepts.
      fs::rename(set.work + "/" + c.measure_module, set.work + "/Lib/" + c.measure_module);
      write_file(set.work + "/" + c.search_list, set.work + "/Lib\n");
      // A decoy under the fully lower-case name. It leads to Progs, which holds only title's
      // module, so a link that read this list instead would not find measure. The two lists are
      // separate files only where the file system tells case apart.
      write_file(set.work + "/vei.sea", set.work + "/Progs\n");
      const ProgramRun searched = set.vant({"-l", "survey"}, c.option);
      EXPECT_TRUE(contains(searched.output, " *** 1 VELT PROGRAM LINKED WITHOUT ERROR\n"))
          << searched.output;
      // The paths are gathered first and removed afterwards, because it is unspecified whether a
      // directory iterator notices files deleted while it runs.
      std::vector<fs::path> outputs;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(set.work)) {
        const std::string extension = entry.path().extension().string();
        // Everything but the sources and the list files goes: modules in either case, executables
        // and both search lists. Otherwise a later round could pass on the output of an earlier
        // one. Directories are not regular files and stay.
        if (entry.is_regular_file() && extension != ".ves" && extension != ".lst")
          outputs.push_back(entry.path());
      }
      for (const fs::path& output : outputs) fs::remove(output);
    }
  }
}

// Between them the examples use every keyword, function, operator, EDA and GPA symbol of
// the language.
TEST(BuiltDefinitions, TheExamplesUseEveryEntryOfTheLanguage) {
  const fs::path root = fs::path(__FILE__).parent_path() / "../../..";
  std::string examples;
  // The three texts are joined, so an entry counts as used if any one of the examples has it.
  for (const char* name : {"survey.ves", "measure.ves", "title.ves"})
    examples += read_file((root / "examples" / name).string());
  std::istringstream source(read_file((root / "lang/definitions.txt").string()));
  int entries = 0;
  for (std::string line; std::getline(source, line);) {
    std::istringstream words(line);
    std::string kind, name;
    // On a blank line both words stay empty, and on a comment or a grammar line the first word is
    // none of the four kinds, so such lines are skipped below.
    words >> kind >> name;
    if (kind != "keyword" && kind != "entry" && kind != "eda" && kind != "gpa") continue;
    ++entries;
    // EDA and GPA symbols stand in the definitions without the & that programs write before them.
    const std::string spelled = (kind == "eda" || kind == "gpa" ? "&" : "") + name;
    // The characters on both sides must not continue a name, so SIN is not found inside ASIN. The
    // & is shut out in front as well: a plain entry is not counted as used because a symbol of the
    // same name is. A line break is an accepted neighbour.
    const std::regex used("(^|[^A-Z0-9&])" + spelled + "([^A-Z0-9]|$)");
    EXPECT_TRUE(std::regex_search(examples, used)) << spelled << " is used by no example";
  }
  // Without this floor, a definitions file that came out empty or in another layout would run no
  // check at all and the test would pass.
  EXPECT_GT(entries, 80);
}

// The entries besides NUMBER whose codes the compiler fixes, each with the least grammar.
const char* const FIXED_ENTRIES =
    "keyword ENTITY 30 201\nkeyword STRING 30 202\nkeyword DATA 30 203\nkeyword PROC 30 204\n"
    "keyword OPTION 30 1028\n"
    "entry CALL 6 197\n handler CALL\nend\nentry DO -7 198\n handler DO\nend\n"
    "entry IF -8 179\n generate 0 none\nend\nentry IFTHEN -8 499\n handler IFTHEN\nend\n"
    "entry ELSEIF -8 1026\n handler ELSEIF\nend\nentry ELSE 6 1024\n handler ELSE\nend\n"
    "entry ENDIF 6 1025\n handler ENDIF\nend\nentry RETURN 6 181\n handler RETURN\nend\n";

TEST(DefinitionsBuilder, WritesTheRecordsAndAnEmptyDirectory) {
  TempDir dir;
  // The source mixes in a comment line, a blank line, extra spaces and a comment after an entry;
  // none of them may leave a trace in the records. The fixed entries follow because the builder
  // refuses a language without them.
  const ProgramRun result = run_builder(dir, std::string("# declarations\n"
                                                         "keyword NUMBER 30 200\n"
                                                         "\n"
                                                         "  keyword  NOT  34 4   # an operator\n") +
                                                 FIXED_ENTRIES);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  DefinitionsFile expected;
  // The fields are type, code, class, the block and word of the grammar, and the name. The source
  // gives no class, which must come out as 1, and a keyword without a grammar has 0 and 0.
  expected.records = {{30, 200, 1, 0, 0, "NUMBER"}, {34, 4, 1, 0, 0, "NOT"}};
  // Skips the 4 words (16 bytes) before the records and takes two records of 32 bytes. The words
  // in front are left out because they depend on the size of the whole file, and the built file
  // holds more records than this one.
  const std::string first_records = little_endian_bytes(expected.words()).substr(16, 2 * 32);
  const std::string file = read_file(dir.file("08.kof"));
  // substr throws when its start lies past the end, so a file that is too short has to stop the
  // test here.
  ASSERT_GT(file.size(), 16u);
  EXPECT_EQ(file.substr(16, 2 * 32), first_records);
  // No sub-grammar: the directory after its skipped word is all zeros.
  std::vector<int32_t> words(file.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = DefinitionsFile::little_endian_word(file.data() + 4 * i);
  // The first two words of the file give a block and a word within it, and one more word is
  // skipped. With 1 and 10 the directory would start at word kBlockWords + 11.
  const size_t directory = static_cast<size_t>(words[0]) * DefinitionsFile::kBlockWords +
                           static_cast<size_t>(words[1]) + 1;
  // Must come before the iterators below, which would otherwise run past the end of the vector.
  ASSERT_LE(directory + DEFINITIONS_DIRECTORY_WORDS, words.size());
  EXPECT_TRUE(std::all_of(words.begin() + static_cast<ptrdiff_t>(directory),
                          words.begin() + static_cast<ptrdiff_t>(directory + DEFINITIONS_DIRECTORY_WORDS),
                          [](int32_t w) { return w == 0; }));
}

// A source that cannot make a language in which programs compile, and lines too long for
// any source, are refused in a few words.
TEST(DefinitionsBuilder, AnIncompleteLanguageOrAHugeLineIsRefusedBriefly) {
  // This message has no line number, since what is missing stands on no line; the loop below puts
  // the path in front.
  const std::string lacks =
      ": the language lacks entries that the compiler needs: NUMBER (200), ENTITY (201), STRING "
      "(202), DATA (203), the options statement (1028), CALL (197), DO (198), the logical IF "
      "(179), IFTHEN (499), ELSEIF (1026), ELSE (1024), ENDIF (1025), RETURN (181), PROC (a "
      "declaration of another code)\n";
  const struct {
    std::string source;
    std::string messages;
  } cases[] = {
      {"", lacks},
      {"# only a comment\nkeyword NOT 34 4\n", lacks},
      {std::string(FIXED_ENTRIES) + "keyword NUMBER 30 200\nentry X -9 300\n generate 0 numeric\nend\n"
           "entry Y -9 300\n generate 0 numeric\nend\n",
       ":34: code 300 of \"Y\" is already that of \"X\" (line 31)\n"},
      {"keyword " + std::string(10 << 20, 'N') + " 30 200\n" + FIXED_ENTRIES,
       ":1: line longer than 1000 characters\n"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that the check for a missing 08.kof cannot be upset by an
    // earlier case.
    TempDir dir;
    const ProgramRun result = run_builder(dir, c.source);
    ASSERT_TRUE(result.exited) << c.source.substr(0, 80);
    EXPECT_EQ(result.exit_code, 1);
    std::string expected;
    // Takes the messages line by line and puts the path of the source before each. Every text must
    // end in a line break: find would otherwise give npos, npos + 1 wraps to 0, and the loop would
    // start over without end.
    for (size_t at = 0; at < c.messages.size();) {
      const size_t end = c.messages.find('\n', at) + 1;
      expected += dir.file("definitions.txt") + c.messages.substr(at, end - at);
      at = end;
    }
    // Exact equality also proves that nothing else was told. Only the first 80 characters of the
    // source are printed, since one case is over ten million long.
    EXPECT_EQ(result.errors, expected) << c.source.substr(0, 80);
    EXPECT_FALSE(fs::exists(dir.file("08.kof")));
  }
}

TEST(DefinitionsBuilder, BadLinesAreToldWithTheirNumbersAndNoFileIsWritten) {
  const struct {
    std::string source;
    std::string messages;
  } cases[] = {
      {"keyword NUMBER 30 200 1 0\n", ":1: expected keyword NAME TYPE CODE [CLASS]\n"},
      {"# one\nkeyword number 30 200\nentry SIN -9 300\n  numval\nend\n" + std::string(FIXED_ENTRIES),
       ":2: bad name \"number\": 1 to 6 upper-case letters or digits, a letter first\n"
       ":3: a path runs past the last item without generate, a handler, an error or a return\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramRun result = run_builder(dir, c.source);
    ASSERT_TRUE(result.exited) << c.source;
    EXPECT_EQ(result.exit_code, 1) << c.source;
    std::string expected;
    for (size_t at = 0; at < c.messages.size();) {
      const size_t end = c.messages.find('\n', at) + 1;
      expected += dir.file("definitions.txt") + c.messages.substr(at, end - at);
      at = end;
    }
    // One string holds all messages, so their order is checked along with their text.
    EXPECT_EQ(result.errors, expected) << c.source;
    EXPECT_FALSE(fs::exists(dir.file("08.kof"))) << c.source;
  }
}

TEST(DefinitionsBuilder, TheBuiltFileListsAsASourceThatAssemblesIntoTheSameBytes) {
  TempDir dir;
  // With --list the builder reads a built file and prints a source for it on standard output,
  // which becomes the input of the second run.
  const ProgramRun listed = run_program(built_file("lang/velt_definitions"),
                                        {"velt_definitions", "--list", built_file("lang/08.kof")},
                                        {"PATH=/usr/bin:/bin"}, dir.path());
  ASSERT_TRUE(listed.exited);
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.errors, "");
  // A sample line, so that an empty or foreign listing is noticed here and not only through the
  // comparison at the end.
  EXPECT_NE(listed.output.find("entry DO -7 198\n"), std::string::npos) << listed.output;
  const ProgramRun again = run_builder(dir, listed.output, "again.kof");
  ASSERT_TRUE(again.exited);
  EXPECT_EQ(again.exit_code, 0) << again.errors;
  // Equal bytes mean that the listing loses nothing that the file holds: records, grammars and
  // directory come back in the same places.
  EXPECT_EQ(read_file(dir.file("again.kof")), read_file(built_file("lang/08.kof")));
}

TEST(DefinitionsBuilder, AFileThatIsNoDefinitionsFileIsToldWhenListed) {
  TempDir dir;
  write_file(dir.file("odd.kof"), "abc");
  // Five words: the four in front of the records and one of the eight that a record takes. The
  // size is a whole number of words, so this file passes the check that odd.kof, with its 3 bytes,
  // fails.
  write_file(dir.file("short.kof"), little_endian_bytes({0, 40, 0, 0, 30}));
  // The unnamed stream creates an empty file and closes it at the end of the statement;
  // resize_file needs the file to exist.
  std::ofstream(dir.file("huge.kof"));
  // That is 16,777,220 bytes, one word more than 4,194,304 words. It is still a whole number of
  // words, so the size itself has to be the reason given.
  fs::resize_file(dir.file("huge.kof"), 4 * (size_t{1} << 22) + 4);  // sparse: no disk taken
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"odd.kof", ": not a definitions file: not a whole number of 32-bit words\n"},
      {"short.kof", ": not a definitions file: a record is cut short\n"},
      {"absent.kof", ": cannot be read\n"},
      {"huge.kof", ": larger than any definitions file\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun result =
        run_program(built_file("lang/velt_definitions"), {"velt_definitions", "--list", dir.file(c.file)},
                    {"PATH=/usr/bin:/bin"}, dir.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1) << c.file;
    EXPECT_EQ(result.errors, dir.file(c.file) + c.message);
    // Nothing may be listed before the refusal, so a caller that redirects the output gets no
    // partial source.
    EXPECT_EQ(result.output, "");
  }
}

// A file whose listing the checks refuse is listed all the same, and the reason is told.
TEST(DefinitionsBuilder, AListingThatWillNotAssembleIsToldWithTheFirstReason) {
  TempDir dir;
  DefinitionsFile file;
  // SIN has a type that calls for a grammar, but its block and word are 0, so it has none. The
  // file can still be read and listed; only building from the listing would fail.
  file.records = {{30, 200, 1, 0, 0, "NUMBER"}, {-9, 300, 1, 0, 0, "SIN"}};
  file.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
  write_file(dir.file("other.kof"), little_endian_bytes(file.words()));
  const ProgramRun result =
      run_program(built_file("lang/velt_definitions"), {"velt_definitions", "--list", dir.file("other.kof")},
                  {"PATH=/usr/bin:/bin"}, dir.path());
  ASSERT_TRUE(result.exited);
  // The run counts as a success because the listing was made. The reason goes to the error stream,
  // apart from the listing, and names the line of the listing, not a place in the file.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("\nkeyword SIN -9 300\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.errors, dir.file("other.kof") +
                               ": this listing will not assemble: line 3: entry \"SIN\" is called and "
                               "needs a grammar\n");
}

TEST(DefinitionsBuilder, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
  TempDir dir;
  // The source is complete, so the build gets as far as writing; the directory absent is not there
  // and the builder must not create it.
  const ProgramRun result =
      run_builder(dir, std::string("keyword NUMBER 30 200\n") + FIXED_ENTRIES, "absent/08.kof");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.errors, dir.file("absent/08.kof") + ": cannot be written\n");
  // Only the source that run_builder wrote may be left, neither a new directory nor a partial
  // file.
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"definitions.txt"});
}


// Compiles prog.ves against a definitions file of the given words.
ProgramRun compile_against(const TempDir& dir, const std::vector<int32_t>& definitions,
                           const std::string& source) {
  // The program gets a directory of its own below the one with the definitions file, so the module
  // is expected at work/prog.vei.
  const std::string work = dir.file("work");
  fs::create_directories(work);
  write_file(dir.file("08.kof"), little_endian_bytes(definitions));
  write_file(work + "/prog.ves", source);
  return run_program(built_file("apps/vant/vant"), {"vant", "-c", "prog"},
                     {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "KORA_TMP_DIR=" + dir.path(),
                      "KORA_ENV_FILE=" + dir.file("kora_env.dat"), "KORA_08_FILE=" + dir.file("08.kof")},
                     work);
}

TEST(DefinitionsFileFaults, GrammarsAndDirectoriesTheFileDoesNotHoldAreTheFilesFault) {
  const std::string program = "NUMBER/X\nX = SIN/1\n";
  // SIN's grammar: no jumps, then "numval; generate 0 numeric".
  const std::vector<int32_t> grammar = {0, 2, 2, 24 | 1 << 24};
  // Makes a file whose record for SIN points to the given block and word, while the grammar itself
  // goes right behind the file's own words, cut to its first `keep` words. Place and content are
  // independent, so a case can point somewhere the grammar is not.
  const auto file_with_grammar_at = [&](int32_t block, int32_t word, size_t keep) {
    DefinitionsFile file;
    file.records = {{30, 200, 1, 0, 0, "NUMBER"}, {-9, 300, 1, block, word, "SIN"}};
    file.directory.assign(DEFINITIONS_DIRECTORY_WORDS, 0);
    std::vector<int32_t> words = file.words();
    words.insert(words.end(), grammar.begin(), grammar.begin() + static_cast<ptrdiff_t>(keep));
    return words;
  };
  // The size does not depend on the block and word stored in the record, so a trial file without a
  // grammar tells where the grammar will start in the others.
  const size_t end = file_with_grammar_at(0, 0, 0).size();  // where a grammar would follow
  // Splits a word's position into block and word for blocks of 512 words: 700 gives block 1, word
  // 188.
  const auto at = [](size_t word) {
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(word / 512),
                                       static_cast<int32_t>(word % 512));
  };
  DefinitionsFile no_directory;
  no_directory.records = {{30, 200, 1, 0, 0, "NUMBER"}};
  // Too short whatever the program uses, so this case expects a fault of the file as a whole,
  // without a line number.
  no_directory.directory = {0, 0, 0};  // 3 of the 200 words
  // A null error marks the one sound file, the control for the others. "Past the end" points 600
  // words beyond the start of a grammar of only 4; "cut short" points to the right place but holds
  // 3 of the 4 words; the word 600 is beyond 511, the last one of a block.
  const struct {
    std::string what;
    std::vector<int32_t> words;
    const char* error;
  } cases[] = {
      {"whole", file_with_grammar_at(at(end).first, at(end).second, 4), nullptr},
      {"past the end", file_with_grammar_at(at(end + 600).first, at(end + 600).second, 4),
       " Error no. 104 in line no. 2"},
      {"cut short", file_with_grammar_at(at(end).first, at(end).second, 3),
       " Error no. 104 in line no. 2"},
      {"a word outside its block", file_with_grammar_at(0, 600, 4), " Error no. 104 in line no. 2"},
      {"directory cut short", no_directory.words(), "Invalid file format"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramRun result = compile_against(dir, c.words, program);
    ASSERT_TRUE(result.exited) << c.what;
    // The message that blames the definitions file. It must appear for each faulty file and must
    // not for the sound one, where the same program compiles.
    const bool told = result.output.find(" *ERROR* Cannot read the 08.kof file\n") != std::string::npos;
    if (c.error == nullptr) {
      EXPECT_FALSE(told) << c.what << "\n" << result.output;
      EXPECT_NE(result.output.find(" 0 ERRORS"), std::string::npos) << c.what << "\n" << result.output;
      continue;
    }
    EXPECT_TRUE(told) << c.what << "\n" << result.output;
    // The expected error is looked for as well as the general message, so a file refused for
    // another reason does not pass.
    EXPECT_NE(result.output.find(c.error), std::string::npos) << c.what << "\n" << result.output;
    EXPECT_NE(result.output.find("1 VELT PROGRAM FAILED COMPILATION"), std::string::npos) << c.what;
    // A failed compile may leave no module behind that a later link could pick up.
    EXPECT_FALSE(fs::exists(dir.file("work/prog.vei"))) << c.what;
  }
}

}  // namespace
