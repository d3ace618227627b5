// Loading environment files: values, quoting, expansion, #if blocks, #include nesting and
// the errors raised on bad files.
#include <cctype>
#include <string>

#include "core/mach/mach.h"
#include "env_test_support.h"

namespace {

using EnvLoad = EnvTest;

// Writes small environment files into the working directory, loads them with ENV_load_file and
// reads the outcome back through translation(), whose "(null)" keeps an undefined name apart from
// an empty value. The fixture resets the module around each test, so a definition cannot reach the
// next one. Files that must fail go through catcher_, which checks both the error number and the
// exact message.
TEST_F(EnvLoad, ValuesQuotingAndExpansion) {
  // LONG= and the 249 x's put REST=oops at offset 254 of a line of more than 550 characters. A
  // reader that broke the line there would take REST for a definition of its own, which the REST
  // case rules out.
  const std::string long_value = std::string(249, 'x') + "REST=oops" + std::string(300, 'y');
  // Quotes vanish but protect the blanks inside them, and the first blank outside ends the value:
  // a"b c"d gives ab cd, while a"b c" d gives ab c. A name runs on through digits and underscores,
  // so $X_1 reads X_1 (one) and only ${X}_1 reads X (abc_1). LAST has no newline, so the end of
  // the file has to end the definition.
  write("env.dat",
        "A=a\"b c\"d\n"
        "B=a\"b c\" d\n"
        "C=abc # a comment\n"
        "Q='it''s' \"$A\"\n"
        "X=abc\n"
        "Y=${X}_1\n"
        "X_1=one\n"
        "Z=$X_1\n"
        "E=${ENV_TEST_UNDEFINED}\n"
        "F=$\n"
        "TAB=a\tb\n"
        "CR=value\r\n"
        "   SPACED   =   spaced value\n"
        "EMPTY=\n"
        "1BAD=x\n"
        "NOEQUALS value\n"
        "LONG=" +
            long_value +
            "\n"
            "LAST=no line end");
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"A", "ab cd"},
      {"B", "ab c"},
      {"C", "abc"},
      {"Q", "its"},
      {"Y", "abc_1"},
      {"Z", "one"},
      {"E", ""},
      {"F", ""},
      {"TAB", "a"},
      {"CR", "value"},
      {"SPACED", "spaced"},
      {"EMPTY", ""},
      {"1BAD", "(null)"},
      {"NOEQUALS", "(null)"},
      {"LONG", long_value},
      {"REST", "(null)"},
      {"LAST", "no"},
  };
  for (const auto& c : cases) EXPECT_EQ(translation(c.name), c.value) << c.name;
}

TEST_F(EnvLoad, FirstDefinitionWinsAlsoThroughAnInclude) {
  write("inc.dat", "X=included\nY=included\n");
  // The include is read at the place of its directive: its X comes too late, its Y comes before
  // Y=after. Z shows that a reference sees the definition that was kept.
  write("env.dat", "X=first\nX=second\n#include inc.dat\nY=after\nZ=$Y\n");
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  EXPECT_EQ(translation("X"), "first");
  EXPECT_EQ(translation("Y"), "included");
  EXPECT_EQ(translation("Z"), "included");
}

// The file is read a buffer at a time: definitions on both sides of the buffer's ends,
// and an #include between them after which the including file goes on where it was.
TEST_F(EnvLoad, LongFileWithAnIncludeIsReadWhole) {
  write("inc.dat", "INNER=inner\n");
  std::string text;
  for (int i = 0; i < 800; ++i) {
    text += "V" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    // V0 to V400 take 5394 characters, so the directive stands well inside the text, with V401 to
    // V799 still to be read after the return.
    if (i == 400) text += "#include inc.dat\n";
  }
  // The text has 10997 characters; a shorter one would fail here instead of quietly losing what
  // the test is for.
  ASSERT_GT(text.size(), 2 * 4096u);
  write("env.dat", text);
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  for (int i = 0; i < 800; ++i) {
    EXPECT_EQ(translation(("V" + std::to_string(i)).c_str()), "value" + std::to_string(i)) << i;
  }
  EXPECT_EQ(translation("INNER"), "inner");
}

TEST_F(EnvLoad, IncludeNameIsExpandedAndNestsTenDeep) {
  set("ENV_TEST_SUBDIR", "sub");
  mkdir("sub", 0755);
  // env.dat includes f1 ... f9: ten files open at once.
  write("env.dat", "#include ${ENV_TEST_SUBDIR}/f1.dat\nTOP=top\n");
  for (int i = 1; i <= 9; ++i) {
    // Each file includes the next before its own definition, so F1 is defined only after f2 to f9
    // have been read and closed. Files in sub name sub/ again: include paths start from the
    // working directory, not from the including file's.
    std::string next = i < 9 ? "#include sub/f" + std::to_string(i + 1) + ".dat\n" : "";
    write("sub/f" + std::to_string(i) + ".dat",
          next + "F" + std::to_string(i) + "=" + std::to_string(i) + "\n");
  }
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  EXPECT_EQ(translation("F9"), "9");
  EXPECT_EQ(translation("F1"), "1");
  EXPECT_EQ(translation("TOP"), "top");
}

TEST_F(EnvLoad, IfBlocksFollowTheMachineCodeName) {
  const std::string machine = MACH_OS;
  std::string upper = machine;
  // toupper is undefined for negative values, hence the detour through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The inner #if names this machine but lies in a false block: it is only counted, so the
  // indented #endif closes it alone and B is still dropped. After that, D shows that case is
  // ignored, E that the machine name short of its last letter still matches, and G that one letter
  // too many does not.
  write("env.dat",
        "#if other\n"
        "A=dropped\n"
        "#if " +
            machine +
            "\n"
            "  #endif\n"
            "B=dropped\n"
            "#endif of the false block\n"
            "C=kept\n"
            "#if " +
            upper +
            "\n"
            "D=kept\n"
            "#if\t" +
            machine.substr(0, machine.size() - 1) +
            " any comment\n"
            "E=kept\n"
            "#endif\n"
            "   #endif\n"
            "#if " +
            machine +
            "x\n"
            "G=dropped\n"
            "#endif\n"
            "#comment line\n"
            "H=kept\n");
  ASSERT_EQ(ENV_load_file("env.dat"), 0);
  for (const char* name : {"A", "B", "G"}) EXPECT_EQ(translation(name), "(null)") << name;
  for (const char* name : {"C", "D", "E", "H"}) EXPECT_EQ(translation(name), "kept") << name;
}

TEST_F(EnvLoad, AMissingFileIsNoError) {
  EXPECT_EQ(ENV_load_file("absent.dat"), ENV_FILE_MISSING);
  // A directory exists but cannot be read as a file, and it gets the same answer as an absent one.
  mkdir("adir", 0755);
  EXPECT_EQ(ENV_load_file("adir"), ENV_FILE_MISSING);
}

// A0=xxxxxxxx, then A1=$A0$A0 and so on: line n holds a value of 2^(n+2) characters.
std::string doubling_values(int lines) {
  std::string text = "A0=xxxxxxxx\n";
  for (int i = 1; i < lines; ++i) {
    const std::string previous = "$A" + std::to_string(i - 1);
    text += "A" + std::to_string(i) + "=" + previous + previous + "\n";
  }
  return text;
}

TEST_F(EnvLoad, EachBadFileRaisesItsErrorAndLeavesTheModuleUsable) {
  const std::string machine = MACH_OS;
  write("self.dat", "#include self.dat\n");
  // An #if that is false, or that ends the file, is reported with its line; one that is true and
  // followed by more lines is reported with the file name only.
  const struct {
    std::string text;
    int32_t number;
    const char* message;
  } cases[] = {
      {"A=1\n#if other\nB=2\n", ENV_IF_WITHOUT_ENDIF, "A #if on line 2 of file bad.dat has no #endif\n"},
      {"#if other", ENV_IF_WITHOUT_ENDIF, "A #if on line 1 of file bad.dat has no #endif\n"},
      // The machine code name at the very end of the file, with no white space after it.
      {"#if " + machine, ENV_IF_WITHOUT_ENDIF, "A #if on line 1 of file bad.dat has no #endif\n"},
      {"#if " + machine + "\nA=1\n", ENV_IF_WITHOUT_ENDIF, "A #if in file bad.dat has no #endif\n"},
      {"A=1\n#endif\n", ENV_EXTRA_ENDIF, "The #endif on line 2 of file bad.dat has no #if\n"},
      {"#include self.dat\n", ENV_RECURSIVE_INCLUDE,
       "A recursive #include was found in the environment file self.dat \n"},
      {"#include ${BROKEN\n", ENV_MISSING_INCLUDE,
       "The #include on line 1 of file bad.dat could not be expanded\n ${BROKEN expanded to NULL\n"},
      {"\n#include nothere.dat\n", ENV_MISSING_INCLUDE,
       "The include file nothere.dat included in file bad.dat does not exist\n"},
      {"A=\"abc\n", ENV_NO_CLOSE_QUOTE, "Line 1 of file bad.dat is missing an ending \"\n"},
      {"A=x'abc\n", ENV_NO_CLOSE_QUOTE, "Line 1 of file bad.dat is missing an ending '\n"},
      {"A=a${B\n", ENV_NO_TRANSLATION,
       "Line 1 of file bad.dat did not expand correctly\n a${B expanded to NULL\n"},
      {"KORA_ROOT_DIR=/opt\nR=$KORA_ROOT_DIR\n", ENV_ROOT_DIR_UNSET,
       "You must set the value of KORA_ROOT_DIR prior to running\n"},
      {"A=1\nB=" + std::string(ENV_LINE_MAXIMUM, 'x'), ENV_LINE_TOO_LONG,
       "Line 2 of file bad.dat is longer than 65536 characters\n"},
      // Values doubling at each line stop at the bound, not at the memory's end.
      {doubling_values(40), ENV_VALUE_TOO_LONG,
       "The value of A14 on line 15 of file bad.dat expands to more than 65536 characters\n"},
  };
  for (const auto& c : cases) {
    write("bad.dat", c.text);
    EXPECT_TRUE(catcher_.raises([] { ENV_load_file("bad.dat"); }, c.number, c.message)) << c.text;
    // Nothing of the failed load stays behind; the next load works.
    write("good.dat", "GOOD=yes\n");
    // There is no reset between cases, so an A=1 read before the error would still be visible here
    // if the failed load had kept it.
    EXPECT_EQ(ENV_load_file("good.dat"), 0);
    EXPECT_EQ(translation("A"), "(null)");
    EXPECT_EQ(translation("GOOD"), "yes");
  }
}

}  // namespace
