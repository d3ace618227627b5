// The vant driver with scripted compile and link results: switches, the messages on
// standard output and in the listing, the loops over single names and list files, the
// summaries and the failure list.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/vant/driver.h"
#include "support/listing_fixture.h"
#include "services/arg/arg.h"
#include "services/files/cfi_files.h"

namespace fs = std::filesystem;

namespace {

// Runs vant_run with scripted compile and link routines in place of the real ones, then checks
// what was printed and what was called. A test fills the global script and any list files, and
// run() turns its arguments into a command line, calls vant_run and returns the captured standard
// output. During that call the scripted routines record each name in script and answer with the
// result set for it. listing() and summary() cut the output into comparable lines. The switch
// tests stop earlier: they call vant_get_switches straight after set_arguments. SetUp replaces
// script, so nothing recorded by one test reaches the next.
const std::string separator(69, '=');

// The scripted programs: a result per name (0 when not named), and what was called.
struct Script {
  std::map<std::string, int32_t> compile_results;
  std::map<std::string, int32_t> link_results;
  std::vector<std::string> compiled;
  std::vector<std::string> linked;
  // Grows by one entry per compile, in step with compiled and directories.
  std::vector<int32_t> listing_modes;    // listing_mode seen by each compile
  std::vector<std::string> directories;  // working directory seen by each compile
  std::string close_list_file_at;        // compiling this name closes the list file's channel
};
// Global because the routines handed to vant_run take only a name, a result and a length, with no
// room for a context pointer. It is not cleared between two runs in one test, so the recorded
// names add up.
Script script;

// Turns a blank-padded field of fixed length into a string. The length is needed because such a
// field has no terminating null; blanks inside the name stay.
std::string field_text(const char* name, int32_t length) {
  std::string text(name, static_cast<size_t>(length));
  // "ab  " has its last non-blank at 1, so two characters are kept. An all-blank field gives npos,
  // and npos + 1 wraps to 0, which yields the empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Looks up with find because the map is const; a test therefore names just the programs that
// should not succeed.
int32_t result_for(const std::map<std::string, int32_t>& results, const std::string& name) {
  const auto found = results.find(name);
  return found == results.end() ? 0 : found->second;
}

// Closes every channel but the listing's, as a broken list file would behave.
void close_other_channels() {
  for (int32_t channel = 0; channel < 20; ++channel) {
    // The listing's channel stays open, or the message about the failed read could not be written.
    if (channel == list_device_record.channel) continue;
    // The call takes the channel through a non-const pointer, so it gets a copy and the loop
    // counter stays out of its reach.
    int32_t copy = channel;
    const int32_t keep = 0;
    // Not looked at afterwards: closing a channel that was not open is no concern here.
    int32_t status = 0;
    fm1400_(&copy, &keep, &status);
  }
}

// Follows the Fortran calling convention, with the length of the character argument passed by
// value at the end. The call is recorded before anything is closed, so a test still sees the name
// that triggered the closing.
void scripted_compile(const char* name, int32_t* result, int32_t length) {
  const std::string text = field_text(name, length);
  script.compiled.push_back(text);
  script.listing_modes.push_back(listing_mode);
  script.directories.push_back(fs::current_path().string());
  // Takes effect between the reading of this name and the reading of the next, so this program
  // still gets its result and the following read is the one that fails.
  if (text == script.close_list_file_at) close_other_channels();
  *result = result_for(script.compile_results, text);
}

void scripted_link(const char* name, int32_t* result, int32_t length) {
  const std::string text = field_text(name, length);
  script.linked.push_back(text);
  *result = result_for(script.link_results, text);
}

// The compile routine comes first and the link routine second; both have the same signature, so
// swapping them would still build.
const VANT_program_routines scripted{scripted_compile, scripted_link};

// Splits at newlines and keeps empty lines: "a\n\nb\n" gives "a", "" and "b". The final newline
// ends the last line and does not begin another one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // Keeps a last line that lacks its newline; after a closing newline start equals the size and
  // nothing is added.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Adds a command line and output capture to ListingTest. The base is set up first and torn down
// last, and the argument module is reset at both ends so that no test sees another's arguments.
class DriverTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    script = Script{};
    ARG__reset_module();
  }
  void TearDown() override {
    ARG__reset_module();
    ListingTest::TearDown();
  }

  // Builds an argv as main would get it: {"-c", "a"} becomes three words and four pointers, the
  // last one null and not counted. The argument module is then reset, given the words and
  // initialised, in that order.
  void set_arguments(const std::vector<std::string>& arguments) {
    words_ = {"vant"};
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    pointers_.clear();
    // Taken only once words_ is complete, since a later insertion could move the strings and leave
    // these pointers dangling.
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
    ARG__reset_module();
    ARG_set_command_line(static_cast<int>(words_.size()), pointers_.data());
    arg_ftn_init_module_();
  }

  // Standard output of one run with these arguments.
  std::string run(const std::vector<std::string>& arguments) {
    set_arguments(arguments);
    ::testing::internal::CaptureStdout();
    vant_run(&scripted);
    // Text still in the stdio buffer has not reached the descriptor that the capture redirects, so
    // it is pushed out before the capture is read.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // The listing of a run on the default device: standard output less the blank that
  // begins each record (an empty listing line is typed as a record of one blank).
  std::vector<std::string> listing(const std::vector<std::string>& arguments) {
    std::vector<std::string> lines = lines_of(run(arguments));
    for (std::string& line : lines) {
      EXPECT_EQ(line.substr(0, 1), " ");
      // "  " stands for an empty listing line and becomes ""; " abc" becomes "abc".
      line = line == "  " ? "" : line.substr(1);
    }
    return lines;
  }

  // The lines from the compile summary's (or link summary's) success line to its
  // separator.
  static std::vector<std::string> summary(const std::vector<std::string>& lines,
                                          const std::string& verb) {
    for (size_t i = 0; i < lines.size(); ++i) {
      // The verb selects the part: "COMPILED" finds the compile summary and "LINKED" the link
      // summary.
      if (lines[i].find(verb + " WITHOUT ERROR") == std::string::npos) continue;
      size_t end = i;
      while (end < lines.size() && lines[end] != separator) ++end;
      // Starts with the success line and leaves the separator out; without a separator it runs to
      // the last line.
      return {lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end)};
    }
    // No success line gives an empty list, which then differs from the expected summary in the
    // caller's comparison.
    return {};
  }

  // Owns the text that pointers_ points into, so both must last as long as the command line is in
  // use.
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

struct SwitchCase {
  std::vector<std::string> arguments;
  // Expected outputs of vant_get_switches: four flags of 0 or 1, then one of the LIST_KIND_
  // values.
  int32_t compile, link, erlst, list, kind;
  std::string device_name, directory, file_name;
};

TEST_F(DriverTest, SwitchesAreReadByTheirLeadingLetters) {
  // The longest device name accepted; 101 characters are refused in the test of bad switches.
  const std::string hundred(100, 'n');
  // Near misses matter here: "-li" still means link while "-list" announces a list file, and
  // "-di:" is too short to set the directory. Letter case is ignored, and a value may follow ":"
  // or "=". An unknown device falls back to the console and its name is dropped. Of two plain
  // words the first is the file name.
  const SwitchCase cases[] = {
      {{"-c", "a"}, 1, 0, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-l", "a"}, 0, 1, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-li", "a"}, 0, 1, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-LINK", "-list", "a.lst"}, 0, 1, 0, 1, LIST_KIND_CONSOLE, "", "", "a.lst"},
      {{"a", "-Compile", "-e", "b"}, 1, 0, 1, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-c", "-dev:lp", "a"}, 1, 0, 0, 0, LIST_KIND_PRINTER, "", "", "a"},
      {{"-c", "-DEV=null", "a"}, 1, 0, 0, 0, LIST_KIND_NONE, "", "", "a"},
      {{"-c", "-device=Remote  ", "-n=r.lis", "a"}, 1, 0, 0, 0, LIST_KIND_REMOTE, "r.lis", "", "a"},
      {{"-c", "-dev:xyz", "-n:x.lis", "a"}, 1, 0, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-c", "-dev", "a"}, 1, 0, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
      {{"-c", "-dev:osfile", "-name:" + hundred, "a"}, 1, 0, 0, 0, LIST_KIND_FILE, hundred, "", "a"},
      {{"-c", "-dir:/some/where", "a"}, 1, 0, 0, 0, LIST_KIND_CONSOLE, "", "/some/where", "a"},
      {{"-c", "-di:/some/where", "a"}, 1, 0, 0, 0, LIST_KIND_CONSOLE, "", "", "a"},
  };
  for (const SwitchCase& c : cases) {
    set_arguments(c.arguments);
    // No case expects -1, so an output that the call forgot to set shows up as a mismatch.
    int32_t compile = -1, link = -1, erlst = -1, list = -1, kind = -1, status = -1;
    char file_name[VANT_FIELD_LENGTH], device_name[VANT_FIELD_LENGTH], directory[VANT_FIELD_LENGTH];
    // field_text reads the whole field, so any part the call left unwritten would be garbage;
    // blanks read as no name.
    std::memset(device_name, ' ', sizeof device_name);
    // The three lengths at the end belong to file_name, device_name and directory, in the order of
    // those arguments.
    vant_get_switches(&compile, &link, &erlst, file_name, &list, &kind, device_name, directory, &status,
                      VANT_FIELD_LENGTH, VANT_FIELD_LENGTH, VANT_FIELD_LENGTH);
    const std::string label = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(status, VANT_SWITCHES_GOOD) << label;
    EXPECT_EQ(compile, c.compile) << label;
    EXPECT_EQ(link, c.link) << label;
    EXPECT_EQ(erlst, c.erlst) << label;
    EXPECT_EQ(list, c.list) << label;
    EXPECT_EQ(kind, c.kind) << label;
    EXPECT_EQ(field_text(device_name, VANT_FIELD_LENGTH), c.device_name) << label;
    EXPECT_EQ(field_text(directory, VANT_FIELD_LENGTH), c.directory) << label;
    EXPECT_EQ(field_text(file_name, VANT_FIELD_LENGTH), c.file_name) << label;
  }
}

// The variable is used when the switch is absent, when it has no value ("-dir") and when its value
// is empty ("-dir=").
TEST_F(DriverTest, DirectoryComesFromTheEnvironmentWhenNotGiven) {
  setenv("VBATCH_DIRECTORY", "/from/env", 1);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-c", "a"}, {"-c", "-dir", "a"}, {"-c", "-dir=", "a"}}) {
    set_arguments(arguments);
    int32_t compile, link, erlst, list, kind, status;
    char file_name[VANT_FIELD_LENGTH], device_name[VANT_FIELD_LENGTH], directory[VANT_FIELD_LENGTH];
    vant_get_switches(&compile, &link, &erlst, file_name, &list, &kind, device_name, directory, &status,
                      VANT_FIELD_LENGTH, VANT_FIELD_LENGTH, VANT_FIELD_LENGTH);
    EXPECT_EQ(field_text(directory, VANT_FIELD_LENGTH), "/from/env");
  }
  // The variable is still set here, so this shows that a directory given on the command line wins
  // over it.
  set_arguments({"-c", "-dir:/given", "a"});
  int32_t compile, link, erlst, list, kind, status;
  char file_name[VANT_FIELD_LENGTH], device_name[VANT_FIELD_LENGTH], directory[VANT_FIELD_LENGTH];
  vant_get_switches(&compile, &link, &erlst, file_name, &list, &kind, device_name, directory, &status,
                    VANT_FIELD_LENGTH, VANT_FIELD_LENGTH, VANT_FIELD_LENGTH);
  EXPECT_EQ(field_text(directory, VANT_FIELD_LENGTH), "/given");
}

TEST_F(DriverTest, BadSwitchesEndTheRunWithAMessageOnStandardOutput) {
  // A file name of 132 characters is answered just like a missing one, while a device name one
  // character over the limit of 100 has its own message.
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"a.ves"}, " ***ERROR*** NEITHER THE COMPILE OR LINK OPTION WAS SELECTED\n\n"},
      {{"-list", "a.lst"}, " ***ERROR*** NEITHER THE COMPILE OR LINK OPTION WAS SELECTED\n\n"},
      {{"-c"}, " ***ERROR*** NO FILE NAME \n\n"},
      {{"-c", std::string(132, 'a')}, " ***ERROR*** NO FILE NAME \n\n"},
      {{"-c", "-dev:osfile", "-n:" + std::string(101, 'n'), "a"},
       " ***ERROR*** THE OUTPUT DEVICE NAME HAS AN INVALID LENGTH\n\n"},
  };
  // Compares the raw output, so the leading blank of the record and the empty line after it are
  // checked as well.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.arguments), c.output) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_TRUE(script.compiled.empty());
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(DriverTest, ANameLongerThanTheSwitchReaderTakesCountsAsAbsent) {
  // 133 characters: no NAME at all, so the named file is the empty name and cannot open.
  const std::string output = run({"-c", "-dev:osfile", "-n:" + std::string(133, 'n'), "a"});
  // At 101 characters the length message appears, but at 133 the name is dropped before that
  // check, so the run goes on until the listing file cannot be opened.
  EXPECT_EQ(output.find("INVALID LENGTH"), std::string::npos);
  EXPECT_NE(output.find("***ERROR*** COULD NOT ACCESS DIRECTORY"), std::string::npos);
  EXPECT_TRUE(script.compiled.empty());
}

// With one program the compile part takes six lines and the link part adds five. Both routines
// receive the name as typed, extension included.
TEST_F(DriverTest, OneProgramCompiledAndLinked) {
  EXPECT_EQ(listing({"-c", "-l", "prog.ves"}),
            (std::vector<std::string>{separator, separator, "",
                                      "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR", "", separator,
                                      separator, "", "*** 1 VELT PROGRAM LINKED WITHOUT ERROR", "",
                                      separator}));
  EXPECT_EQ(script.compiled, std::vector<std::string>{"prog.ves"});
  EXPECT_EQ(script.linked, std::vector<std::string>{"prog.ves"});
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// The count picks the wording: 0 and 2 take PROGRAMS, 1 takes PROGRAM, and the failure heading
// ends in IT IS or THEY ARE. With no failures the heading is left out altogether.
TEST_F(DriverTest, SummariesAreSingularOrPluralByCount) {
  struct Case {
    std::string names;
    std::map<std::string, int32_t> results;
    std::vector<std::string> summary;
  };
  const Case cases[] = {
      {"a\n",
       {{"a", 1}},
       {"*** 0 VELT PROGRAMS COMPILED WITHOUT ERROR", "",
        "*** 1 VELT PROGRAM FAILED COMPILATION, IT IS:", "a", ""}},
      {"a\nb\nc\n",
       {{"b", 1}, {"c", 1}},
       {"*** 1 VELT PROGRAM COMPILED WITHOUT ERROR", "",
        "*** 2 VELT PROGRAMS FAILED COMPILATION, THEY ARE:", "b", "c", ""}},
      {"a\nb\nc\n", {}, {"*** 3 VELT PROGRAMS COMPILED WITHOUT ERROR", ""}},
  };
  for (const Case& c : cases) {
    write_file(dir_.file("names.lst"), c.names);
    script.compile_results = c.results;
    script.link_results = c.results;
    const std::vector<std::string> lines = listing({"-c", "-l", "-list", "names.lst"});
    EXPECT_EQ(summary(lines, "COMPILED"), c.summary);
    // A program that failed to compile also counts as failed in the link part, so the link summary
    // must equal the compile summary with just the verbs exchanged: "FAILED COMPILATION" becomes
    // "FAILED LINKING".
    std::vector<std::string> linked = c.summary;
    for (std::string& line : linked) {
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"COMPILED", "LINKED"}, {"COMPILATION", "LINKING"}}) {
        const size_t at = line.find(from);
        if (at != std::string::npos) line.replace(at, from.size(), to);
      }
    }
    EXPECT_EQ(summary(lines, "LINKED"), linked);
  }
}

TEST_F(DriverTest, UnusualCompileResultsAreToldAndFailedCompilesAreNotLinked) {
  // Longer than the message line has room for: the message shows the first 49 characters, while
  // the failure list further down shows all 60.
  const std::string long_name(60, 'L');
  // Result 2 gives a message without a reason, a negative result adds the text of that error, and
  // 1 gives no such message and is just counted as a failure.
  script.compile_results = {{"dir", 2}, {"gone", -1}, {long_name, -23}, {"errors", 1}};
  write_file(dir_.file("names.lst"), "dir\ngone\n" + long_name + "\nerrors\ngood\n");
  const std::vector<std::string> lines = listing({"-c", "-l", "-list", "names.lst"});
  // Four lines for dir, which has no reason line, and six each for gone and the long name make 16.
  const std::vector<std::string> compile_part(lines.begin(), lines.begin() + 16);
  EXPECT_EQ(compile_part,
            (std::vector<std::string>{separator, "", "***ERROR*** COULD NOT COMPILE: dir", "", separator,
                                      "", "***ERROR*** COULD NOT COMPILE: gone", "", "File not found", "",
                                      separator, "",
                                      "***ERROR*** COULD NOT COMPILE: " + long_name.substr(0, 49), "",
                                      "End of file on read", ""}));
  // Only the program that compiled is linked: an old module of the others would be
  // linked in place of what the user just failed to compile.
  EXPECT_EQ(script.linked, (std::vector<std::string>{"good"}));
  const auto refused =
      std::find(lines.begin(), lines.end(), "***ERROR*** NOT LINKED, COMPILATION FAILED: errors");
  // Must stop the test here, because the next check reads two lines past the one found.
  ASSERT_NE(refused, lines.end());
  EXPECT_EQ(*(refused + 2), separator);
  // The four refused programs count as link failures although the link routine was never called
  // for them.
  EXPECT_EQ(summary(lines, "LINKED"),
            (std::vector<std::string>{"*** 1 VELT PROGRAM LINKED WITHOUT ERROR", "",
                                      "*** 4 VELT PROGRAMS FAILED LINKING, THEY ARE:", "dir", "gone",
                                      long_name, "errors", ""}));
}

// The first three separators belong to a, b and the summary; a separator for either skipped line
// would push the empty line further down. A line of blanks counts as blank too.
TEST_F(DriverTest, ListFileSkipsBlankLinesWithoutASeparator) {
  write_file(dir_.file("names.lst"), "a\n\n   \nb\n");
  const std::vector<std::string> lines = listing({"-c", "-list", "names.lst"});
  EXPECT_EQ(script.compiled, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{separator, separator, separator, ""}));
}

TEST_F(DriverTest, ListFileThatCannotBeUsedEndsTheRunInTheListing) {
  // A blank line is skipped later in a list, but as the first line it makes the whole list
  // unusable, even with a name after it. Although -l is given too, the message appears once and no
  // summary follows.
  write_file(dir_.file("empty_first.lst"), "\na\n");
  EXPECT_EQ(listing({"-c", "-l", "-list", "empty_first.lst"}),
            (std::vector<std::string>{separator, "", "***ERROR*** COULD NOT READ FILE NAMES IN LIST FILE",
                                      "", separator}));
  write_file(dir_.file("nothing.lst"), "");
  EXPECT_EQ(listing({"-c", "-list", "nothing.lst"}),
            (std::vector<std::string>{separator, "", "***ERROR*** COULD NOT READ FILE NAMES IN LIST FILE",
                                      "", separator}));
  // A list that cannot be opened has its own message, followed by the reason; the empty list above
  // was opened and has no reason line.
  EXPECT_EQ(listing({"-l", "-list", "absent.lst"}),
            (std::vector<std::string>{separator, "", "***ERROR*** COULD NOT OPEN LIST FILE", "",
                                      "File not found", "", separator}));
  EXPECT_TRUE(script.compiled.empty());
  EXPECT_TRUE(script.linked.empty());
}

TEST_F(DriverTest, FailedListFileReadEndsTheLoopWithItsText) {
  write_file(dir_.file("names.lst"), "a\nb\nc\n");
  // The list is closed while a compiles, so a succeeds and the attempt to read b fails.
  script.close_list_file_at = "a";
  const std::vector<std::string> lines = listing({"-c", "-list", "names.lst"});
  EXPECT_EQ(script.compiled, std::vector<std::string>{"a"});
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{separator, separator, "",
                                      "***ERROR*** COULD NOT READ FILE NAMES IN LIST FILE", "",
                                      "File not open", "", separator}));
  // The failed read ends the loop but not the run: the summary still follows and counts the one
  // program compiled before it.
  EXPECT_EQ(lines[9], "*** 1 VELT PROGRAM COMPILED WITHOUT ERROR");
}

TEST_F(DriverTest, ThousandAndOneFailuresListTheFirstThousand) {
  std::string names;
  for (int i = 1; i <= 1001; ++i) {
    names += "p" + std::to_string(i) + "\n";
    script.compile_results["p" + std::to_string(i)] = 1;
  }
  write_file(dir_.file("names.lst"), names);
  const std::vector<std::string> lines = summary(listing({"-c", "-list", "names.lst"}), "COMPILED");
  // The success line, an empty line, the heading, 1000 names and a closing empty line make 1004.
  // The count in the heading still says 1001, and p1001 is the name left out.
  ASSERT_EQ(lines.size(), 1004u);
  EXPECT_EQ(lines[0], "*** 0 VELT PROGRAMS COMPILED WITHOUT ERROR");
  EXPECT_EQ(lines[2], "*** 1001 VELT PROGRAMS FAILED COMPILATION, THEY ARE:");
  EXPECT_EQ(lines[3], "p1");
  EXPECT_EQ(lines[1002], "p1000");
  EXPECT_EQ(lines[1003], "");
}

TEST_F(DriverTest, ErrorsOnlyListingAppliesToEveryCompileOnly) {
  write_file(dir_.file("names.lst"), "a\nb\n");
  listing({"-c", "-e", "-list", "names.lst"});
  EXPECT_EQ(script.listing_modes,
            (std::vector<int32_t>{LISTING_MODE_ERRORS_ONLY, LISTING_MODE_ERRORS_ONLY}));
  // Without -c the switch has no effect, so the global mode is full after the run even though -e
  // was given.
  listing({"-l", "-e", "-list", "names.lst"});
  EXPECT_EQ(listing_mode, LISTING_MODE_FULL);
}

TEST_F(DriverTest, ToggleSwitchesBetweenFullAndErrorsOnly) {
  int32_t mode = 0;
  vant_toggle_error_listing(&mode);
  EXPECT_EQ(mode, LISTING_MODE_ERRORS_ONLY);
  vant_toggle_error_listing(&mode);
  EXPECT_EQ(mode, LISTING_MODE_FULL);
  // Sets the mode by hand to show that the toggle answers full for this value, not errors only.
  listing_mode = 2;
  vant_toggle_error_listing(&mode);
  EXPECT_EQ(mode, LISTING_MODE_FULL);
}

TEST_F(DriverTest, DefaultDirectoryIsEnteredBeforeTheListingOpens) {
  fs::create_directory(dir_.file("work"));
  const std::vector<std::string> lines = listing({"-c", "-dir:" + dir_.file("work"), "a"});
  // Compared in canonical form, because the working directory is reported with symbolic links
  // resolved while the temporary path may contain some.
  EXPECT_EQ(script.directories, std::vector<std::string>{fs::canonical(dir_.file("work")).string()});
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_TRUE(fs::is_empty(dir_.file("work")));
}

// A listing file that cannot be opened is told with the directory message too; the reason
// line names the file.
TEST_F(DriverTest, AListingFileThatCannotBeOpenedIsNamed) {
  // The directory absent does not exist, so the file cannot be created. Unlike the switch errors,
  // this message begins with an empty line.
  EXPECT_EQ(run({"-c", "-dev:osfile", "-n:absent/out.lis", "a"}),
            "\n ***ERROR*** COULD NOT ACCESS DIRECTORY\n\n absent/out.lis: File not found\n\n\n");
  EXPECT_TRUE(script.compiled.empty());
}

TEST_F(DriverTest, DirectoryThatCannotBeEnteredEndsTheRunOnStandardOutput) {
  // Here the directory comes from the environment, and one that cannot be entered stops the run
  // just as surely as a listing file that cannot be opened.
  setenv("VBATCH_DIRECTORY", dir_.file("absent").c_str(), 1);
  EXPECT_EQ(run({"-c", "a"}), "\n ***ERROR*** COULD NOT ACCESS DIRECTORY\n\n " + dir_.file("absent") +
                                  ": File not found\n\n\n");
  EXPECT_TRUE(script.compiled.empty());
}

TEST_F(DriverTest, ListingToANamedFileAppendsAndShowsNothing) {
  write_file(dir_.file("out.lis"), "earlier\n");
  EXPECT_EQ(run({"-c", "-dev:osfile", "-n:out.lis", "a"}), "");
  // The old line stays in front. Records in a file lack the leading blank they have on standard
  // output, so an empty listing line is truly empty here.
  EXPECT_EQ(read_file(dir_.file("out.lis")), "earlier\n" + separator + "\n" + separator +
                                                 "\n\n*** 1 VELT PROGRAM COMPILED WITHOUT ERROR\n\n" +
                                                 separator + "\n");
}

TEST_F(DriverTest, NullAndRemoteListingsStillRunThePrograms) {
  for (const char* device : {"-dev:null", "-dev:remote"}) {
    EXPECT_EQ(run({"-c", "-l", device, "a"}), "");
  }
  // One entry from each of the two runs, since script is kept between them.
  EXPECT_EQ(script.compiled, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(script.linked, (std::vector<std::string>{"a", "a"}));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(DriverTest, WholeListingMatchesTheGoldenFile) {
  script.compile_results = {{"clean", 0}, {"faulty", 1}, {"folder", 2}, {"absent", -1}};
  script.link_results = {{"faulty", 1}, {"folder", -1}, {"absent", -1}};
  write_file(dir_.file("names.lst"), "clean\nfaulty\n\nfolder\nabsent\n");
  const std::string golden =
      read_file(fs::path(__FILE__).parent_path().append("golden/whole_listing.txt").string());
  // Guards the comparison below: an empty golden text would let a run that prints nothing pass.
  ASSERT_FALSE(golden.empty());
  // Takes the output of run() and not of listing(), so the blank at the start of each record is
  // part of the comparison.
  EXPECT_EQ(run({"-c", "-l", "-list", "names.lst"}), golden);
}

}  // namespace
