// The file-name resolver against a table of names, types, operations and case options.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "ud_fixture.h"

namespace {

constexpr int16_t UPPER = CFI_FLAG_UPPER;
constexpr int16_t LOWER = CFI_FLAG_LOWER;
constexpr int16_t HINAME = CFI_FLAG_HINAME;
constexpr int16_t LONAME = CFI_FLAG_LONAME;

// One call and its expected result. second has two roles: with a merge it is the name handed in,
// with a split the final name expected back. When status is negative, output is not compared.
struct Row {
  std::string input;
  int32_t type;
  int32_t operations;
  int16_t flags;
  int32_t status;
  std::string output;  // "@" stands for the current directory, "&" for the first library
  std::string second = "";
};

// The lengths lie on both sides of two limits: 30 characters for a component, and 26 for a name
// that still gets a four-character extension, since 26 + 4 = 30.
const std::string n26(26, 'n');
const std::string n27(27, 'n');
const std::string n30(30, 'n');
const std::string n31(31, 'n');

// Placeholders in expected outputs become the test's directories.
std::string expand(const std::string& text, const std::string& cwd) {
  // The text is walked once, so an "@" or "&" inside the directory name itself is not replaced
  // again.
  std::string out;
  for (char c : text) {
    if (c == '@') out += cwd;
    else if (c == '&') out += cwd + "/lib1";
    else out += c;
  }
  return out;
}

// Runs udSetSpec over tables of names and compares status, output and second name. SetUp creates
// the library directory and sets its variable before start(), which reads it; check() then handles
// one row at a time with its own flags and fresh records, so rows do not influence one another.
// The last tests cover what a table cannot: shared records, a replaced resolver and multi-byte
// mode.
class ResolverTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    mkdir("lib1", 0700);
    setenv("KORA_LIB1", (cwd() + "/lib1").c_str(), 1);
    start();
  }

  void check(const Row& row) {
    const std::string& input = row.input;
    // Many rows pass through the same lines, so each failure message needs the row's input to be
    // traceable.
    SCOPED_TRACE("input '" + input + "' type " + std::to_string(row.type) + " ops " +
                 std::to_string(row.operations) + " flags " + std::to_string(row.flags));
    // The flags are set after start(), and the plain assignment also removes those of the previous
    // row.
    cfiCom.flags = row.flags;
    CMSG in = make_spec(input);
    CMSG out{};
    CMSG second = make_spec(row.operations & UD_OP_MERGE ? row.second : std::string());
    const int32_t status = udSetSpec(&in, row.type, row.operations, &out, &second);
    EXPECT_EQ(status, row.status);
    // Zero and positive statuses are both successes: a positive one reports a recognised type or,
    // as 1, a wildcard.
    if (status >= 0) {
      EXPECT_EQ(text_of(out), expand(row.output, cwd()));
      if (row.operations & UD_OP_SPLIT) {
        EXPECT_EQ(text_of(second), row.second);
      }
      if (row.operations & UD_OP_TERMINATE) {
        // The terminator stands just behind the counted text, and length does not include it.
        EXPECT_EQ(out.text[out.length], '\0');
      }
    }
  }
};

TEST_F(ResolverTest, TableOfNames) {
  const Row rows[] = {
      // Extensions: added, kept, stacked, case of the letters, the 26-character rule.
      {"prog", 55, 0x002, 0, 0, "prog.ves"},
      {"prog.VES", 55, 0x002, 0, 0, "prog.VES"},
      {"prog.txt", 55, 0x002, 0, 0, "prog.txt.ves"},
      {"prog", 55, 0x002, UPPER, 0, "PROG.VES"},
      {"prog", 55, 0x002, HINAME, 0, "PROG.VES"},
      {"Prog", 555, 0x002, UPPER, 0, "Prog.VES"},
      {"prog", 4, 0x002, 0, 0, "prog"},
      {"prog.ves", 55, 0x004, 0, 0, "prog"},
      {"prog.VES", 55, 0x004, 0, 0, "prog"},
      {"prog.txt", 55, 0x004, 0, 0, "prog.txt"},
      {"prog.ves", 55, 0x006, 0, 0, "prog.ves"},
      // Recognising the type from the extension: the lower of two rows sharing one.
      {"a.vei", 15, 0x100, 0, 5, "a.vei"},
      {"a.VEX", 0, 0x100, 0, 6, "a.VEX"},
      {"list.sea", 0, 0x100, 0, 50, "list.sea"},
      {"a.xyz", 0, 0x100, 0, 0, "a.xyz"},
      {"a.ve", 0, 0x100, 0, 0, "a.ve"},
      {"x", 15, 0x182, 0, 5, "x.vei"},
      {"sub", 600, 0x182, 0, 0, "sub"},
      // Invalid characters, wildcards, components over 30 characters.
      {"a b", 0, 0, 0, -5, ""},
      {"a\\b", 0, 0, 0, -5, ""},
      {"a\x80"
       "b",
       0, 0, 0, -5, ""},
      {"caf\xc3\xa9", 0, 0, 0, -5, ""},
      {"a\tb", 0, 0, 0, -5, ""},
      {"$%-.:_09Az", 0, 0, 0, 0, "$%-.:_09Az"},
      {"*.ves", 0, 0, 0, -5, ""},
      {"*.ves", 0, 0x040, 0, 1, "*.ves"},
      {"d?r/a?c", 0, 0x040, 0, -5, ""},
      {"dir/a?c", 0, 0x040, 0, 1, "dir/a?c"},
      // Absolute names: ".", "..", the root and the empty name.
      {"x", 0, 0x001, 0, 0, "@/x"},
      {"x", 0, 0x001, UPPER, 0, "@/X"},
      {"a/../b", 0, 0x001, 0, 0, "@/b"},
      {"a/./b/.", 0, 0x001, 0, 0, "@/a/b"},
      {"/..", 0, 0x001, 0, 0, "/"},
      {"/../../x", 0, 0x001, 0, 0, "/x"},
      {"/", 0, 0x021, 0, 0, "/"},
      {"/", 0, 0x001, 0, -5, ""},
      {"", 0, 0x021, 0, 0, "@"},
      {"", 0, 0, 0, -5, ""},
      {"", 0, 0x020, 0, 0, ""},
      {"./x", 0, 0, 0, 0, "./x"},
      {"../x", 0, 0, 0, 0, "../x"},
      // Doubled and trailing separators, trailing blanks.
      {"dir/", 0, 0, 0, 0, "dir"},
      {"dir//", 0, 0, 0, -5, ""},
      {"a//b", 0, 0, 0, 0, "a/b"},
      {"//x", 0, 0, 0, 0, "/x"},
      {"prog   ", 55, 0x002, 0, 0, "prog.ves"},
      // Prefixes: library directories, kept until a terminating resolution.
      {"$x.ves", 55, 0x182, 0, 55, "&/x.ves"},
      {"$x.ves", 55, 0, 0, 0, "$x.ves"},
      {"!x", 0, 0x001, 0, 0, "@/x"},
      {"$x", 0, 0x080, 0, 0, "&/x"},
      // Split and merge.
      {"a/b/c.ves", 55, 0x00A, 0, 0, "a/b", "c.ves"},
      {"a/b", 55, 0x00A, 0, 0, "a", "b.ves"},
      {"/c", 0, 0x008, 0, 0, "/", "c"},
      {"c", 0, 0x008, 0, 0, "", "c"},
      {"x", 0, 0x089, 0, 0, "@", "x"},
      {"dir", 55, 0x012, 0, 0, "dir/x.ves", "x"},
      {"dir/", 0, 0x010, 0, 0, "dir/x", "x"},
      {"", 0, 0x010, 0, 0, "x", "x"},
      {"/", 0, 0x010, 0, 0, "/x", "x"},
      {"dir", 0, 0x010, 0, 0, "dir", ""},
      // Case options: the final name only, never a directory the user typed nor the head.
      {"Dir/File", 0, 0, UPPER, 0, "Dir/FILE"},
      {"Dir/File", 0, 0, LOWER, 0, "Dir/file"},
      {"Dir/File", 0, 0, HINAME, 0, "Dir/FILE"},
      {"Dir/File", 0, 0, LONAME, 0, "Dir/file"},
      {"Dir/File", 0, 0x200, UPPER, 0, "Dir/File"},
      {"Dir/File", 0, 0x020, HINAME, 0, "Dir/File"},
      {"Dir/File", 0, 0x020, UPPER, 0, "Dir/File"},
      {"Dir/Sub/", 0, 0, LOWER, 0, "Dir/Sub"},
      {"Progs/hello", 55, 0x002, UPPER, 0, "Progs/HELLO.VES"},
      {"Progs/Hello", 55, 0x002, LOWER, 0, "Progs/hello.ves"},
      {"Dir", 0, 0x010, UPPER, 0, "Dir/X", "x"},
      {"Dir", 0, 0x010, HINAME, 0, "Dir/x", "x"},
  };
  for (const Row& row : rows) check(row);
}

TEST_F(ResolverTest, LengthLimits) {
  const std::string c30(30, 'c');
  // Four components of 30 with their separators make 124, and 8 more reach 132, the longest name
  // accepted. Merging "x" would need 134 and fails. Likewise 128 characters plus ".ves" just fit,
  // while 130 do not.
  const std::string exact = c30 + "/" + c30 + "/" + c30 + "/" + c30 + "/" + std::string(8, 'e');  // 132
  const Row rows[] = {
      {n26, 55, 0x002, 0, 0, n26 + ".ves"},
      {n27, 55, 0x002, 0, -5, ""},
      {n30, 55, 0x002, 0, -5, ""},
      {n30, 0, 0, 0, 0, n30},
      {n31, 0, 0, 0, -5, ""},
      // A name whose text after its last dot fits is cut to 26 before the extension.
      {n26 + ".txt", 55, 0x002, 0, 0, n26 + ".ves"},
      {"x." + n27, 55, 0x002, 0, -5, ""},
      {"d/" + n26, 55, 0x00A, 0, 0, "d", n26 + ".ves"},
      {exact, 0, 0, 0, 0, exact},
      {exact, 0, 0x010, 0, -5, "", "x"},
      {exact.substr(0, 130), 55, 0x002, 0, -5, ""},
      {exact.substr(0, 128), 55, 0x002, 0, 0, exact.substr(0, 128) + ".ves"},
  };
  for (const Row& row : rows) check(row);
}

TEST_F(ResolverTest, SameRecordForInputAndOutput) {
  CMSG spec = make_spec("a/b/prog");
  // Input and output are the same record, so the resolver must not overwrite text it has yet to
  // read. The second name may be null when nothing is split or merged.
  ASSERT_EQ(udSetSpec(&spec, 55, UD_OP_ADD_EXT, &spec, nullptr), 0);
  EXPECT_EQ(text_of(spec), "a/b/prog.ves");
}

TEST_F(ResolverTest, ReplacementResolverTakesEveryCall) {
  // The counter is static because a lambda converts to a plain function pointer only if it
  // captures nothing.
  static int calls = 0;
  auto fake = [](const CMSG*, int32_t, int32_t, CMSG* out, CMSG*) -> int32_t {
    ++calls;
    out->length = 0;
    return 7;
  };
  EXPECT_EQ(udReplaceSetSpec(fake), fake);
  // The built-in resolver refuses this name with -5, so a result of 7 proves that its checks are
  // bypassed entirely.
  CMSG in = make_spec("a b");
  CMSG out;
  EXPECT_EQ(udSetSpec(&in, 0, 0, &out, nullptr), 7);
  EXPECT_EQ(calls, 1);
  // Null brings the built-in resolver back. The replacement holds for the whole process, so
  // leaving it in place would affect whatever calls udSetSpec next.
  udReplaceSetSpec(nullptr);
  EXPECT_EQ(udSetSpec(&in, 0, 0, &out, nullptr), -5);
}

TEST_F(ResolverTest, MultiByteNamesAreNeitherCheckedNorFolded) {
  // SetUp has already run start(), so the module is reset for the new MB_CHARS setting to take
  // effect.
  UD__reset_module();
  setenv("MB_CHARS", "1", 1);
  cfiCom.flags = CFI_FLAG_UPPER | CFI_FLAG_INITIALISED;
  CMSG in = make_spec("caf\xc3\xa9 au lait/Menu");
  CMSG out;
  EXPECT_EQ(udSetSpec(&in, 0, 0, &out, nullptr), 0);
  // The blanks and the bytes above ASCII would both be refused in the ordinary mode, and the small
  // letters stay although UPPER was set.
  EXPECT_EQ(text_of(out), "caf\xc3\xa9 au lait/Menu");
  // The resolution itself removes the case option from the shared flags and leaves the other one.
  EXPECT_EQ(cfiCom.flags, CFI_FLAG_INITIALISED);
  // Components still end at "/" and keep their 30-character limit.
  CMSG longer = make_spec(std::string(31, 'x'));
  EXPECT_EQ(udSetSpec(&longer, 0, 0, &out, nullptr), -5);
}

}  // namespace
