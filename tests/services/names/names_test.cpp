// The numbered name services: length checks, types taken modulo 1000, the shape of
// their statuses, and the type and representation name tables.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

namespace {

// The text is copied without a terminator and its length is not checked, so it must fit the
// record. Readers have to go by the length, as text_of does.
CMSG spec_of(const std::string& text) {
  CMSG spec{};
  spec.length = static_cast<int32_t>(text.size());
  std::memcpy(spec.text, text.data(), text.size());
  return spec;
}

std::string text_of(const CMSG& spec) { return std::string(spec.text, static_cast<size_t>(spec.length)); }

// A record whose length claims one character more than a specification may hold.
CMSG over_long_spec() {
  CMSG spec;
  std::memset(spec.text, 'a', sizeof spec.text);
  spec.length = L_SPEC + 1;
  return spec;
}

class NameServicesTest : public ::testing::Test {
 protected:
  // The environment is settled before udInit, and the module is reset first so that nothing from
  // an earlier test remains. KORA_UTIL is given a fixed value because the utility directory test
  // expects it in its result.
  void SetUp() override {
    SM_init_module();
    for (const char* name : {"cwd", "KORA_LIB1", "KORA_LIB2", "KORA_UTIL", "MB_CHARS"}) unsetenv(name);
    setenv("KORA_UTIL", "/opt/util", 1);
    UD__reset_module();
    cfiCom.flags = 0;
    cfiCom.debug_routine = 0;
    ASSERT_EQ(udInit(), 0);
  }
  void TearDown() override {
    UD__reset_module();
    unsetenv("KORA_UTIL");
  }

  RaiseCatcher catcher_;
  // Relative names in the tests belong to this directory: fm1821_ is expected to complete src/prog
  // with its path.
  TempDir dir_{true};
};

TEST_F(NameServicesTest, SpecificationsOverLongAreRefused) {
  const CMSG spec = over_long_spec();
  const int32_t type = 55;
  CMSG out;
  CMSG second;
  // An unlikely value that must still be there at the end, showing that a refused fm1810_ does not
  // touch its output.
  int32_t file_type = -7;
  using Call = void (*)(const CMSG*, const int32_t*, CMSG*, CMSG*, int32_t*, int32_t*);
  // The routines differ in their arguments, so each lambda takes the full set and passes on what
  // its routine needs. They capture nothing, which lets them convert to plain function pointers.
  const Call calls[] = {
      [](const CMSG* s, const int32_t* t, CMSG*, CMSG*, int32_t*, int32_t* st) { fm1800_(s, t, st); },
      [](const CMSG* s, const int32_t* t, CMSG*, CMSG*, int32_t*, int32_t* st) { fm1801_(s, t, st); },
      [](const CMSG* s, const int32_t* t, CMSG*, CMSG*, int32_t*, int32_t* st) { fm1802_(s, t, st); },
      [](const CMSG* s, const int32_t* t, CMSG*, CMSG*, int32_t* f, int32_t* st) {
        fm1810_(s, t, f, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG*, int32_t*, int32_t* st) {
        fm1820_(s, t, o, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG*, int32_t*, int32_t* st) {
        fm1821_(s, t, o, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG*, int32_t*, int32_t* st) {
        fm1830_(s, t, o, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG*, int32_t*, int32_t* st) {
        fm1831_(s, t, o, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG*, int32_t*, int32_t* st) {
        fm1850_(s, t, o, st);
      },
      [](const CMSG* s, const int32_t* t, CMSG* o, CMSG* n, int32_t*, int32_t* st) {
        fm1861_(s, t, o, n, st);
      },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    // Cleared for each routine, so that one which sets no status cannot pass with the refusal of
    // the one before.
    int32_t status = 0;
    calls[i](&spec, &type, &out, &second, &file_type, &status);
    EXPECT_EQ(status, CFI_FILESPEC_TOO_LONG) << "routine " << i;
  }
  EXPECT_EQ(file_type, -7);
}

TEST_F(NameServicesTest, NameLimitsOfUtilityDirectoryAndMerge) {
  const std::string thirty(30, 'n');
  const int32_t type = 50;
  CMSG out;
  int32_t status = 0;

  CMSG name = spec_of(thirty);
  fm1840_(&name, &type, &out, &status);
  EXPECT_EQ(status, CFI_INVALID_NAME);  // fits the check, but the extension makes it too long
  name = spec_of("main");
  fm1840_(&name, &type, &out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(out), "/opt/util/main.sea");
  // With 31 characters the name fails the length check itself, before an extension is added, and
  // so gets a different status from the 30 above.
  name = spec_of(thirty + "n");
  fm1840_(&name, &type, &out, &status);
  EXPECT_EQ(status, CFI_FILESPEC_TOO_LONG);

  const int32_t no_type = 0;
  CMSG dir = spec_of("/work/src");
  // Type 0 adds no extension, so the 30 characters that were too many for fm1840_ are accepted
  // here. One more gives CFI_NAME_TOO_LONG, while an overlong directory gives
  // CFI_FILESPEC_TOO_LONG.
  name = spec_of(thirty);
  fm1860_(&dir, &no_type, &name, &out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(out), "/work/src/" + thirty);
  name = spec_of(thirty + "n");
  fm1860_(&dir, &no_type, &name, &out, &status);
  EXPECT_EQ(status, CFI_NAME_TOO_LONG);
  const CMSG long_dir = over_long_spec();
  name = spec_of("x");
  fm1860_(&long_dir, &no_type, &name, &out, &status);
  EXPECT_EQ(status, CFI_FILESPEC_TOO_LONG);
}

TEST_F(NameServicesTest, TypesAreTakenModulo1000AndStatusesShaped) {
  CMSG out;
  int32_t status = -1;
  const CMSG prog = spec_of("src/prog");
  // 2055 % 1000 is 55, the type whose extension is .ves. fm1830_ just adds the extension, while
  // fm1821_ also completes the path.
  const int32_t source_type = 2055;
  fm1830_(&prog, &source_type, &out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(out), "src/prog.ves");
  fm1821_(&prog, &source_type, &out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(out), dir_.path() + "/src/prog.ves");
  CMSG dir;
  CMSG name;
  const CMSG full = spec_of("src/prog.ves");
  fm1861_(&full, &source_type, &dir, &name, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(dir) + "|" + text_of(name), "src|prog.ves");
  fm1850_(&full, &source_type, &name, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text_of(name), "prog");

  const int32_t plain = 0;
  const CMSG wild = spec_of("*.ves");
  const CMSG empty = spec_of("");
  // Status 1 is not an error: fm1802_ accepts a wildcard and reports it this way, where fm1800_
  // refuses the same text.
  fm1802_(&wild, &plain, &status);
  EXPECT_EQ(status, 1);
  fm1800_(&wild, &plain, &status);
  EXPECT_EQ(status, CFI_INVALID_NAME);
  // The empty specification separates the other two checks: fm1801_ accepts it and fm1800_ does
  // not.
  fm1801_(&empty, &plain, &status);
  EXPECT_EQ(status, 0);
  fm1800_(&empty, &plain, &status);
  EXPECT_EQ(status, CFI_INVALID_NAME);

  fm1811_(&out, &status);
  EXPECT_EQ(status, 0);
  // The name differs from run to run, so its length alone is checked.
  EXPECT_GE(out.length, 8);
}

TEST_F(NameServicesTest, TypeOfAFileOnDisk) {
  ASSERT_EQ(mkdir("sub", 0700), 0);
  FILE* file = std::fopen("m.vei", "w");
  ASSERT_NE(file, nullptr);
  // Nothing was written to the file, so the type 5 found below cannot come from its contents.
  std::fclose(file);
  const int32_t plain = 0;
  int32_t file_type = -7;
  int32_t status = -1;
  const CMSG sub = spec_of("sub");
  fm1810_(&sub, &plain, &file_type, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_type, UD_TYPE_DIRECTORY);
  const CMSG module = spec_of("m.vei");
  fm1810_(&module, &plain, &file_type, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_type, 5);
  // Set back after the successful calls, so that the last check proves a missing file leaves the
  // output alone.
  file_type = -7;
  const CMSG missing = spec_of("missing.vei");
  fm1810_(&missing, &plain, &file_type, &status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);
  EXPECT_EQ(file_type, -7);
}

TEST(TypeNames, NamesAndClassesOfTypes) {
  struct Case {
    int32_t type;
    const char* name;
    int32_t file_class;
  } cases[] = {
      {0, "    ", 1},   {2, "PART", 1},  {4, "TEXT", 2},    {9, "KOI ", 1},   {55, "TEXT", 2},
      {60, "TEXT", 2},  {80, "KO  ", 1}, {100, "DIR ", 3},  {102, "MVOL", 3}, {128, "KO  ", 1},
      {129, "????", 0}, {-1, "????", 0}, {2004, "????", 0},
  };
  for (const Case& c : cases) {
    // The name is exactly four characters, blank-padded and without a terminator, so the string
    // below is built with an explicit length.
    char name[4];
    fm1870_(&c.type, name);
    EXPECT_EQ(std::string(name, 4), c.name) << c.type;
    int32_t file_class = -9;
    fm1872_(&c.type, &file_class);
    EXPECT_EQ(file_class, c.file_class) << c.type;
  }
}

// Names match in either case, and four digits stand for their number up to 128. Anything unknown
// gives 0, the same as four blanks, so a caller cannot tell the two apart. An extension is not a
// type name: "vei " gives 0.
TEST(TypeNames, TypesOfNames) {
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {
      {"ves ", 55},  {"VES ", 55}, {"0055", 55}, {"part", 2}, {"Koi ", 9}, {"    ", 0},
      {"0128", 128}, {"0129", 0},  {"0200", 0},  {"12a4", 0}, {"XYZW", 0}, {"vei ", 0},
  };
  for (const Case& c : cases) {
    int32_t type = -9;
    fm1871_(c.name, &type);
    EXPECT_EQ(type, c.type) << c.name;
  }
}

// Adding 64 leaves the tag as it was: 71 is 64 + 7 and 79 is 64 + 15, both ULT, and 64 itself is
// blank like 0. From 16 to 63 and from 80 on there is no tag.
TEST(RepresentationNames, TagsOfNumbers) {
  struct Case {
    int32_t number;
    const char* tag;
  } cases[] = {
      {0, "    "},  {2, "DEC "},  {7, "ULT "},  {10, "IBM "}, {15, "ULT "}, {64, "    "},
      {71, "ULT "}, {79, "ULT "}, {16, "????"}, {63, "????"}, {80, "????"}, {-1, "????"},
  };
  for (const Case& c : cases) {
    // The fifth byte is filled too, because fm1873_ has to write a terminator there; the string
    // comparison depends on it.
    char tag[5] = {'x', 'x', 'x', 'x', 'x'};
    fm1873_(&c.number, tag);
    EXPECT_STREQ(tag, c.tag) << c.number;
  }
}

// A single blank is a valid name for 0, but an empty one is an error that also gives 0, so the
// status must be checked. Trailing blanks are ignored, and lower case is refused, unlike in
// fm1871_.
TEST(RepresentationNames, NumbersOfNames) {
  struct Case {
    const char* name;
    int32_t number;
    int32_t status;
  } cases[] = {
      {"U", 1, 0},
      {"ULT", 7, 0},
      {"IBM", 10, 0},
      {"DEC ", 2, 0},
      {"DG", 9, 0},
      {" ", 0, 0},
      {"ULTRA", 0, CFI_UNKNOWN_REPRESENTATION},
      {"", 0, CFI_UNKNOWN_REPRESENTATION},
      {"dec", 0, CFI_UNKNOWN_REPRESENTATION},
  };
  for (const Case& c : cases) {
    const CMSG name = spec_of(c.name);
    int32_t number = -9;
    int32_t status = -9;
    fm1874_(&name, &number, &status);
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

}  // namespace
