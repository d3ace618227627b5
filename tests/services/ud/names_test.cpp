// Default directories, the name services, wildcard matching, unique names, file
// types of existing files, symbolic links, option tokens, queries and privileges.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "ud_fixture.h"

namespace {

// Exercises the calls that build, check and look up names, from default directories to links. The
// fixture adds nothing to UdTest, and start() is left to each test, because some must first set
// the environment, the working directory or the option flags that it works with. The tests also
// share process state through cfiCom, udLogname and the working directory, so statement order
// within a test matters.
class NamesTest : public UdTest {};

TEST_F(NamesTest, DefaultDirectoriesFromTheEnvironment) {
  mkdir("lib1", 0700);
  // The variables must be set before start(), which takes the defaults from them. The relative
  // "lib1" comes back as a full name.
  setenv("KORA_LIB1", "lib1", 1);
  setenv("KORA_LIB2", (cwd() + "/missing").c_str(), 1);
  setenv("KORA_PRINTER", "LPT2", 1);
  start();
  CMSG out;
  ASSERT_EQ(udGetDef(UD_DEF_CURRENT, &out), 0);
  EXPECT_EQ(text_of(out), cwd());
  ASSERT_EQ(udGetDef(UD_DEF_LIBRARY1, &out), 0);
  EXPECT_EQ(text_of(out), cwd() + "/lib1");
  // A library directory that does not exist is refused and stays empty.
  ASSERT_EQ(udGetDef(UD_DEF_LIBRARY2, &out), 0);
  // An unset library is not an error for udGetDef: the status is 0 and the length is 0, so callers
  // must test the length.
  EXPECT_EQ(out.length, 0);
  EXPECT_EQ(text_of(*UD__default(UD_DEF_UTILITY)), UD_UTILITY_DEFAULT);
  EXPECT_EQ(text_of(*UD__default(UD_DEF_PRINTER)), "LPT2");
  EXPECT_EQ(udGetDef(4, &out), CFI_BAD_PARAMETER);
  EXPECT_EQ(udGetDef(0, &out), CFI_BAD_PARAMETER);
}

TEST_F(NamesTest, SettingTheCurrentDirectoryChangesIt) {
  start();
  mkdir("sub", 0700);
  CMSG sub = make_spec("sub");
  ASSERT_EQ(udSetDef(UD_DEF_CURRENT, &sub), 0);
  char buffer[4096];
  // Setting this default also moves the process. cwd() still returns the directory the test began
  // in, so the expected name is built from it.
  EXPECT_EQ(std::string(getcwd(buffer, sizeof buffer)), cwd() + "/sub");
  CMSG missing = make_spec("nowhere");
  EXPECT_EQ(udSetDef(UD_DEF_CURRENT, &missing), CFI_FILE_NOT_FOUND);
  EXPECT_EQ(udSetDef(UD_DEF_LIBRARY1, &missing), CFI_FILE_NOT_FOUND);
  CMSG out;
  udGetDef(UD_DEF_CURRENT, &out);
  // The refused call above must leave the previous directory in force.
  EXPECT_EQ(text_of(out), cwd() + "/sub");
  // The process is now inside "sub", where no further "sub" exists, yet the answer is
  // CFI_BAD_PARAMETER. The number of the default is refused before the directory is looked up.
  EXPECT_EQ(udSetDef(UD_DEF_UTILITY, &sub), CFI_BAD_PARAMETER);
  CMSG bad = make_spec("a b");
  EXPECT_EQ(udSetDef(UD_DEF_LIBRARY1, &bad), CFI_INVALID_NAME);
}

TEST_F(NamesTest, CaseOptionsLeaveTheDefaultDirectoriesAsTheyAre) {
  // The working directory exists under its own spelling; folding it would make the
  // file layer unable to start under -UPPER or -LOWER.
  mkdir("MixedCase", 0700);
  // This has to come before start(), which picks up the working directory as the current default.
  ASSERT_EQ(chdir("MixedCase"), 0);
  for (int16_t option : {CFI_FLAG_UPPER, CFI_FLAG_LOWER}) {
    cfiCom.flags = static_cast<int16_t>(cfiCom.flags | option);
    start();
    CMSG out;
    ASSERT_EQ(udGetDef(UD_DEF_CURRENT, &out), 0);
    EXPECT_EQ(text_of(out), cwd() + "/MixedCase");
    // The option is cleared again so that the second pass runs with LOWER alone and not with both.
    cfiCom.flags = static_cast<int16_t>(cfiCom.flags & ~option);
  }
}

TEST_F(NamesTest, PrefixCharactersMustBePunctuation) {
  // '/' is punctuation but separates components, so it is refused as well. '\x80' is negative
  // where char is signed, a value that the character classification functions do not accept unless
  // converted first.
  for (char refused : {'a', 'Z', '5', '/', ' ', '\x7f', '\x80'}) {
    udSetPrefix(refused, 0);
    EXPECT_EQ(cfiCom.prefix[0], '$') << static_cast<int>(refused);
  }
  udSetPrefix('#', 0);
  // The second argument selects the slot, and setting one leaves the other as it was.
  udSetPrefix('~', 1);
  EXPECT_EQ(cfiCom.prefix[0], '#');
  EXPECT_EQ(cfiCom.prefix[1], '~');
}

TEST_F(NamesTest, NameServices) {
  start();
  CMSG dir;
  CMSG name;
  CMSG out;
  CMSG spec = make_spec("src/prog");
  ASSERT_EQ(udSplit(&spec, 55, &dir, &name), 0);
  EXPECT_EQ(text_of(dir), "src");
  EXPECT_EQ(text_of(name), "prog.ves");
  CMSG bare = make_spec("main");
  // dir still holds "src" from the split above, so this call depends on it. Type 5 supplies
  // ".vei".
  ASSERT_EQ(udMerge(&dir, 5, &bare, &out), 0);
  EXPECT_EQ(text_of(out), "src/main.vei");
  ASSERT_EQ(udGlobl(&bare, 50, &out), 0);
  EXPECT_EQ(text_of(out), std::string(UD_UTILITY_DEFAULT) + "/main.sea");
  ASSERT_EQ(udExpand(&spec, 6, &out), 0);
  // The name becomes absolute without any file being looked for: "src" is never created in this
  // test.
  EXPECT_EQ(text_of(out), cwd() + "/src/prog.vex");
  CMSG full = make_spec("src/prog.ves");
  ASSERT_EQ(udSimple(&full, 55, &out), 0);
  EXPECT_EQ(text_of(out), "prog");
  ASSERT_EQ(udNoexten(&full, 55, &out), 0);
  EXPECT_EQ(text_of(out), "src/prog");
  ASSERT_EQ(udExten(&spec, 55, &out), 0);
  EXPECT_EQ(text_of(out), "src/prog.ves");

  CMSG empty = make_spec("");
  CMSG wild = make_spec("*.ves");
  // The last argument relaxes the check: 1 admits an empty name, and 2 admits wildcards and
  // reports them with status 1.
  EXPECT_EQ(udValid(&empty, 0, 0), CFI_INVALID_NAME);
  EXPECT_EQ(udValid(&empty, 0, 1), 0);
  EXPECT_EQ(udValid(&wild, 0, 0), CFI_INVALID_NAME);
  EXPECT_EQ(udValid(&wild, 0, 2), 1);
}

TEST_F(NamesTest, WildcardMatching) {
  // A pattern must cover the whole name, letter case is ignored, and "?" needs exactly one
  // character. In the last row the many stars meet a long run of "a" without a "b", which would
  // take a matcher that retries every star a very long time.
  struct Case {
    const char* pattern;
    const char* name;
    int32_t match;
  } cases[] = {
      {"*", "", 1},
      {"*", "anything", 1},
      {"*.ves", "prog.ves", 1},
      {"*.VES", "prog.ves", 1},
      {"*.ves", "prog.vei", 0},
      {"p?og*", "prog", 1},
      {"p?og", "pog", 0},
      {"?", "", 0},
      {"a*b*c", "aXbYc", 1},
      {"a*b*c", "aXbY", 0},
      {"*a", "banana", 1},
      {"a*", "ba", 0},
      {"", "", 1},
      {"", "x", 0},
      {"abc", "ab", 0},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
  };
  for (const Case& c : cases) {
    CMSG pattern = make_spec(c.pattern);
    CMSG name = make_spec(c.name);
    EXPECT_EQ(udMatch(&pattern, &name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(NamesTest, UniqueNamesCarryLoginSeedAndCounter) {
  start();
  // A fixed seed and counter make the names predictable. Only the low 16 bits of the seed appear,
  // so 0x1234ABCD gives "ABCD", and the counter is raised before use, so 0 gives "0001".
  UD__set_unique_state(0x1234ABCD, 0);
  std::strcpy(udLogname.text, "jo@realm");
  udLogname.length = 8;
  CMSG out;
  ASSERT_EQ(udUnique(&out), 0);
  // The first four usable characters of the login name are taken. The "@" is skipped, so
  // "jo@realm" gives "jore".
  EXPECT_EQ(text_of(out),
            "jore"
            "ABCD"
            "0001");
  ASSERT_EQ(udUnique(&out), 0);
  EXPECT_EQ(text_of(out), "joreABCD0002");
  // The counter runs 1 to 36^4 - 1 in base 36, then starts again at 1.
  UD__set_unique_state(0x0000000F, 1679614);
  // 1679614 is raised to 1679615, which is 36^4 - 1 or "zzzz". The next call returns to 1 and not
  // to 0. The seed 0xF is padded to "000F".
  ASSERT_EQ(udUnique(&out), 0);
  EXPECT_EQ(text_of(out), "jore000Fzzzz");
  ASSERT_EQ(udUnique(&out), 0);
  EXPECT_EQ(text_of(out), "jore000F0001");
  // Without a usable login name the name has 8 characters; case options fold it.
  std::strcpy(udLogname.text, "@@");
  udLogname.length = 2;
  cfiCom.flags = CFI_FLAG_LOWER;
  ASSERT_EQ(udUnique(&out), 0);
  EXPECT_EQ(text_of(out), "000f0002");
}

TEST_F(NamesTest, SeedIsFixedForTheProcess) {
  const uint32_t seed = udUniqueSeed();
  EXPECT_EQ(udUniqueSeed(), seed);
}

TEST_F(NamesTest, TypeOfExistingFiles) {
  start();
  mkdir("sub.ves", 0700);
  write_file("prog.vei", "x");
  write_file("plain", "x");
  CMSG prog = make_spec("prog");
  CMSG sub = make_spec("sub");
  CMSG plain = make_spec("plain");
  CMSG missing = make_spec("missing");
  // The extension of type 15 finds prog.vei, and the answer is 5, the lower of the types that
  // share ".vei".
  EXPECT_EQ(udGetType(&prog, 15), 5);
  EXPECT_EQ(udGetType(&sub, 55), UD_TYPE_DIRECTORY);
  // 0 means that the file exists but its type is not known. Failures are other values, so 0 must
  // not be read as missing.
  EXPECT_EQ(udGetType(&plain, 0), 0);
  EXPECT_EQ(udGetType(&missing, 55), CFI_FILE_NOT_FOUND);
  // From 500 on no status is read.
  EXPECT_EQ(udGetType(&missing, 555), 55);
  CMSG bad = make_spec("a b");
  EXPECT_EQ(udGetType(&bad, 0), CFI_INVALID_NAME);
}

TEST_F(NamesTest, LinksAreFollowedWithoutChangingDirectory) {
  start();
  mkdir("d", 0700);
  write_file("d/target.ves", "x");
  // The target of a link is relative to the directory holding the link. "link2.ves" leads to
  // d/link1.ves, whose "target.ves" must then be sought in "d", not in the working directory.
  ASSERT_EQ(symlink("target.ves", "d/link1.ves"), 0);
  ASSERT_EQ(symlink("d/link1.ves", "link2.ves"), 0);
  CMSG spec = make_spec("link2");
  CMSG out;
  ASSERT_EQ(udResolveLink(&spec, 55, &out), 0);
  EXPECT_EQ(text_of(out), cwd() + "/d/target.ves");
  char buffer[4096];
  EXPECT_EQ(std::string(getcwd(buffer, sizeof buffer)), cwd());

  ASSERT_EQ(symlink("loop_b", "loop_a"), 0);
  ASSERT_EQ(symlink("loop_a", "loop_b"), 0);
  CMSG loop = make_spec("loop_a");
  // The two links point at each other, so only a limit on the number of steps ends the search.
  EXPECT_EQ(udResolveLink(&loop, 0, &out), CFI_LEVEL_TOO_DEEP);

  CMSG missing = make_spec("d/none");
  // A name that does not exist is no error here; its full name is returned.
  ASSERT_EQ(udResolveLink(&missing, 0, &out), 0);
  EXPECT_EQ(text_of(out), cwd() + "/d/none");
}

}  // namespace

namespace {

class LayerServicesTest : public UdTest {};

TEST_F(LayerServicesTest, OptionTokens) {
  CMSG options = make_spec("-DEBUG=999 -upper--PREFIX=#-x=---");
  struct Token {
    std::string key;
    std::string value;
  };
  std::vector<Token> tokens;
  int32_t position = 0;
  // udParse moves position past each token, and the loop ends only because of that. A value runs
  // up to the next dash, so "999 " keeps its blank, and several dashes in a row count as one
  // separator.
  while (position < options.length) {
    udToken token{};
    udParse(&options, &position, &token);
    // Key and value are taken by their lengths, not up to a terminator.
    tokens.push_back({std::string(token.key, static_cast<size_t>(token.key_length)),
                      std::string(token.value, static_cast<size_t>(token.value_length))});
  }
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].key, "DEBUG");
  EXPECT_EQ(tokens[0].value, "999 ");
  EXPECT_EQ(tokens[1].key, "UPPER");
  EXPECT_EQ(tokens[2].key, "PREFIX");
  EXPECT_EQ(tokens[2].value, "#");
  EXPECT_EQ(tokens[3].key, "X");
  EXPECT_EQ(tokens[3].value, "");
  EXPECT_EQ(tokens[4].key, "");  // only dashes were left
  EXPECT_EQ(position, options.length);
}

TEST_F(LayerServicesTest, QueriesAndPrivileges) {
  int32_t value = -1;
  EXPECT_EQ(udQuery(11, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(udQuery(14, &value), 0);
  EXPECT_EQ(value, 253);
  EXPECT_EQ(udQuery(21, &value), 0);
  EXPECT_EQ(value, 103);
  EXPECT_EQ(udQuery(13, &value), CFI_INVALID_REQUEST);
  // The type behind the second argument depends on the query number: 12 fills a text record, the
  // others tried here an int32_t. The caller must pass the matching one.
  CFI_text<16> login{};
  EXPECT_EQ(udQuery(12, &login), 0);
  EXPECT_GT(login.length, 0);
  // The record holds 16 characters, so a longer login name is compared only up to there.
  EXPECT_EQ(std::string(login.text, static_cast<size_t>(login.length)),
            std::string(udLogname.text, static_cast<size_t>(std::min(udLogname.length, 16))));
  // Privileges need a group of their own name; unnamed and unknown ones are never held.
  for (int32_t privilege : {-1, 0, 1, 9, 15, 16, 1000}) EXPECT_EQ(udChkPriv(privilege), 0) << privilege;
  EXPECT_EQ(udChkPriv(7), 0);  // no KORA_MANAGER group here
  EXPECT_EQ(udSetup(), CFI_BAD_PARAMETER);
  EXPECT_EQ(udTerm(), 0);
  int32_t status = 5;
  EXPECT_EQ(udDebug(&status), 0);
}

}  // namespace
