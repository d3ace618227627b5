// Directory listings on a fixture directory across their options, and the file
// attribute routines: rename, headers, protection, dates and owners.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "ud_fixture.h"

namespace {

// Checks directory listings and single-file attribute calls against a small real directory rebuilt
// for each test. SetUp creates the files before it calls start(), and the tests use relative names
// that resolve under cwd(). For a whole listing, list() opens a channel, lets entries() read it
// until a nonzero status, and closes it. Tests that need headers, several channels or particular
// end statuses call the ud routines themselves and must close what they open.
class ListingTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    mkdir("fix", 0700);
    write_file("fix/a.ves", "abc");
    write_file("fix/b.vei", "");
    write_file("fix/.hidden", "");
    // 27 letters plus the 4 of ".ves" exceed the 30-character limit of a component by one, so the
    // listings below must leave this file out.
    write_file("fix/" + std::string(27, 'l') + ".ves", "");  // 31 characters
    mkdir("fix/sub", 0700);
    // This file lies one level down, so it would show up if a listing of "fix" descended into its
    // directories.
    write_file("fix/sub/inner.ves", "");
    start();
  }

  // Every entry of a listing as "name" (with "/" after directories), sorted.
  std::vector<std::string> entries(int32_t channel, int32_t* end = nullptr) {
    std::vector<std::string> names;
    udHdr header{};
    int32_t status;
    // Any nonzero status stops the loop, an error as much as a normal end. A caller that must tell
    // them apart passes end.
    while ((status = udDirGet(channel, &header)) == 0) {
      names.push_back(text_of(CMSG_of(header)) + (header.type == UD_TYPE_DIRECTORY ? "/" : ""));
    }
    if (end) *end = status;
    // A file system returns names in no promised order, so they are sorted before comparison. The
    // sort goes by byte: "PROG.VES" comes before "Prog.ves" because 'R' is below 'r'.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> list(const std::string& dir, int32_t options,
                                const std::string& pattern = "") {
    CMSG dirspec = make_spec(dir);
    CMSG patternspec = make_spec(pattern);
    CMSG fullspec;
    const int32_t channel = udDirOpn(&dirspec, options, &patternspec, &fullspec);
    // ASSERT_GE would not compile here, since it returns without a value. The check is therefore
    // an EXPECT, and the explicit return keeps a negative channel from being read or closed.
    EXPECT_GE(channel, 0) << dir;
    if (channel < 0) return {};
    std::vector<std::string> names = entries(channel);
    EXPECT_EQ(udDirCls(channel), 0);
    return names;
  }

  // Copies the counted name of a header into a CMSG so that text_of can read it. Only length
  // characters are taken; no terminator is needed.
  static CMSG CMSG_of(const udHdr& header) {
    CMSG name{};
    name.length = header.name.length;
    std::copy(header.name.text, header.name.text + header.name.length, name.text);
    return name;
  }
};

using Names = std::vector<std::string>;

TEST_F(ListingTest, PatternsAndOptions) {
  // With no options set, the name starting with a dot and the 31-character name are left out.
  EXPECT_EQ(list("fix", 0), (Names{"a.ves", "b.vei", "sub/"}));
  // The pattern applies to directories too: "sub" fails "*.ves" and disappears.
  EXPECT_EQ(list("fix", UD_LIST_PATTERN_ARG, "*.ves"), (Names{"a.ves"}));
  // With the late pattern "sub/" stays although it does not match, and the "other/" in front of
  // the pattern does not narrow the result.
  EXPECT_EQ(list("fix", UD_LIST_PATTERN_ARG | UD_LIST_LATE_PATTERN, "other/*.ves"),
            (Names{"a.ves", "sub/"}));
  // Here the pattern is the last component of the directory name itself, and the rest is the
  // directory to list.
  EXPECT_EQ(list("fix/*.vei", UD_LIST_WILD_DIR), (Names{"b.vei"}));
  EXPECT_EQ(list(cwd() + "/fix/?.*", UD_LIST_WILD_DIR), (Names{"a.ves", "b.vei"}));
}

TEST_F(ListingTest, HeadersOfEntries) {
  CMSG dirspec = make_spec("fix");
  CMSG fullspec;
  const int32_t channel = udDirOpn(&dirspec, UD_LIST_PATTERN_ARG, nullptr, &fullspec);
  ASSERT_EQ(channel, CFI_INVALID_NAME);  // a pattern argument must be given

  CMSG pattern = make_spec("a.*");
  const int32_t listing = udDirOpn(&dirspec, UD_LIST_PATTERN_ARG, &pattern, &fullspec);
  ASSERT_GE(listing, 0);
  EXPECT_EQ(text_of(fullspec), cwd() + "/fix");
  // The mode changes after the listing was opened, yet the header must show 640. Attributes are
  // therefore read no earlier than udDirGet.
  chmod("fix/a.ves", 0640);
  udHdr header{};
  ASSERT_EQ(udDirGet(listing, &header), 0);
  EXPECT_EQ(text_of(CMSG_of(header)), "a.ves");
  EXPECT_EQ(header.type, 55);
  EXPECT_EQ(header.size, 3);
  // 27 is 16 + 8 + 2 + 1, so several attributes are marked valid. An entry whose status cannot be
  // read has 0 here.
  EXPECT_EQ(header.valid_mask, 27);
  EXPECT_EQ(std::string(header.protection.text, 3), "640");
  EXPECT_GT(header.dates[CFI_DATE_MODIFICATION].day, 3);
  EXPECT_EQ(udDirGet(listing, &header), UD_LIST_END);
  udDirCls(listing);
}

TEST_F(ListingTest, NamesOnlyAndUnreadableEntries) {
  // The link has no target, so following it gives no status. The entry must still be returned,
  // with its type taken from the extension, nothing marked valid and -2 in its dates.
  ASSERT_EQ(symlink("nowhere", "fix/dangling.ves"), 0);
  CMSG dirspec = make_spec("fix");
  CMSG pattern = make_spec("d*");
  CMSG fullspec;
  int32_t channel = udDirOpn(&dirspec, UD_LIST_PATTERN_ARG, &pattern, &fullspec);
  udHdr header{};
  ASSERT_EQ(udDirGet(channel, &header), 0);
  EXPECT_EQ(text_of(CMSG_of(header)), "dangling.ves");
  EXPECT_EQ(header.type, 55);
  EXPECT_EQ(header.valid_mask, 0);
  EXPECT_EQ(header.dates[0].day, -2);
  EXPECT_EQ(header.dates[2].time, -2);
  udDirCls(channel);

  pattern = make_spec("a*");
  channel = udDirOpn(&dirspec, UD_LIST_PATTERN_ARG | UD_LIST_NAMES_ONLY, &pattern, &fullspec);
  header = udHdr{};
  // These values show which fields a names-only listing writes: type and valid_mask are set to 0,
  // while size keeps the 99. Callers must check valid_mask before they use the other fields.
  header.type = 77;
  header.size = 99;
  ASSERT_EQ(udDirGet(channel, &header), 0);
  EXPECT_EQ(text_of(CMSG_of(header)), "a.ves");
  EXPECT_EQ(header.type, 0);
  EXPECT_EQ(header.valid_mask, 0);
  EXPECT_EQ(header.size, 99);
  udDirCls(channel);
}

TEST_F(ListingTest, SubListingsShareThePatternAndEndWithOne) {
  CMSG dirspec = make_spec("fix");
  CMSG pattern = make_spec("*.ves");
  CMSG fullspec;
  const int32_t parent =
      udDirOpn(&dirspec, UD_LIST_PATTERN_ARG | UD_LIST_LATE_PATTERN, &pattern, &fullspec);
  ASSERT_GE(parent, 0);
  CMSG sub = make_spec("sub");
  // The child is opened by a bare name, which is looked up in the parent's directory. No pattern
  // is passed; the parent holds it.
  const int32_t child = udDirOp2(parent, &sub, &fullspec);
  ASSERT_GE(child, 0);
  EXPECT_EQ(text_of(fullspec), cwd() + "/fix/sub");
  int32_t end = 0;
  // The child is read to its end while the parent is open and unread, and the parent then still
  // delivers all its entries. The two end with different statuses, so a loop over both kinds must
  // accept either.
  EXPECT_EQ(entries(child, &end), (Names{"inner.ves"}));
  EXPECT_EQ(end, UD_LIST_SUB_END);
  EXPECT_EQ(entries(parent, &end), (Names{"a.ves", "sub/"}));
  EXPECT_EQ(end, UD_LIST_END);
  CMSG out;
  CMSG name = make_spec("x.ves");
  // Builds a full name in the listing's directory. The listing may already be at its end, and
  // x.ves need not exist. An empty name gives the directory itself.
  EXPECT_EQ(udDirSpc(parent, &name, &out), 0);
  EXPECT_EQ(text_of(out), cwd() + "/fix/x.ves");
  CMSG none = make_spec("");
  EXPECT_EQ(udDirSpc(parent, &none, &out), 0);
  EXPECT_EQ(text_of(out), cwd() + "/fix");
  EXPECT_EQ(udDirCls(child), 0);
  EXPECT_EQ(udDirCls(parent), 0);
  // A closed channel is refused before the header is touched, which is why a null header can be
  // passed here.
  EXPECT_EQ(udDirGet(parent, nullptr), CFI_NOT_OPEN);
  EXPECT_EQ(udDirOp2(parent, &sub, &fullspec), CFI_NOT_OPEN);
}

TEST_F(ListingTest, LetterCaseOptionsFilterEntries) {
  mkdir("CASE", 0700);
  // The next two names differ only in case, so this test needs a case-sensitive file system.
  write_file("CASE/Prog.ves", "");
  write_file("CASE/PROG.VES", "");
  mkdir("CASE/Sub", 0700);
  struct Case {
    int16_t flags;
    Names names;
  } cases[] = {
      {0, {"PROG.VES", "Prog.ves", "Sub/"}},
      {CFI_FLAG_UPPER, {"PROG.VES"}},
      {CFI_FLAG_HINAME, {"PROG.VES", "Sub/"}},
      {CFI_FLAG_LONAME, {"Sub/"}},
  };
  // UPPER drops "Sub" for its small letters, while HINAME and LONAME test files only and keep it.
  // Under LONAME both files fail, since each contains a capital.
  for (const Case& c : cases) {
    cfiCom.flags = c.flags;
    EXPECT_EQ(list("CASE", 0), c.names) << c.flags;
  }
}

TEST_F(ListingTest, MissingDirectoryLeavesNoChannel) {
  CMSG dirspec = make_spec("nowhere");
  CMSG fullspec;
  EXPECT_EQ(udDirOpn(&dirspec, 0, nullptr, &fullspec), CFI_FILE_NOT_FOUND);
  CMSG file = make_spec("fix/a.ves");
  EXPECT_EQ(udDirOpn(&file, 0, nullptr, &fullspec), CFI_NOT_A_DIRECTORY);
  // A null entry means the channel is free. Checking them all shows that neither failed open kept
  // one.
  for (int32_t channel = 0; channel < UD_CHANNEL_COUNT; ++channel)
    EXPECT_EQ(UD__channel(channel), nullptr);
}

TEST_F(ListingTest, Rename) {
  write_file("prog.ves", "source");
  CMSG prog = make_spec("prog");
  CMSG renamed = make_spec("new");
  // Type 55 adds ".ves" to both names, so this renames prog.ves to new.ves.
  EXPECT_EQ(udRename(&prog, 55, &renamed), 0);
  EXPECT_EQ(read_file("new.ves"), "source");
  // Without prog.ves the name is taken as given, for both names.
  write_file("prog", "plain");
  CMSG other = make_spec("other");
  EXPECT_EQ(udRename(&prog, 55, &other), 0);
  EXPECT_EQ(read_file("other"), "plain");
  // An existing target is never replaced.
  write_file("x.ves", "x");
  write_file("y.ves", "y");
  CMSG x = make_spec("x");
  CMSG y = make_spec("y");
  EXPECT_EQ(udRename(&x, 55, &y), CFI_FILE_EXISTS);
  // The result is "xy" only if both files still hold their own contents.
  EXPECT_EQ(read_file("x.ves") + read_file("y.ves"), "xy");
  // Into another directory, found without regard to case.
  CMSG upper = make_spec("NEW");
  CMSG moved = make_spec("fix/moved");
  EXPECT_EQ(udRename(&upper, 55, &moved), 0);
  EXPECT_EQ(read_file("fix/moved.ves"), "source");
  // Both prog.ves and prog have been renamed away by now. The target fix/moved.ves exists, but the
  // missing source is what gets reported.
  EXPECT_EQ(udRename(&prog, 55, &moved), CFI_FILE_NOT_FOUND);
}

TEST_F(ListingTest, HeaderAndProtectionOfOneFile) {
  udHdr header{};
  CMSG a = make_spec("fix/a");
  ASSERT_EQ(udGetHdr(&a, 55, 0, &header), 0);
  EXPECT_EQ(text_of(CMSG_of(header)), "a.ves");
  EXPECT_EQ(header.type, 55);
  EXPECT_EQ(header.size, 3);

  // mode is what the file must have after the call. Refused rows expect 0640 because the last
  // accepted row set it, so the order of the rows matters.
  struct Case {
    const char* text;
    int32_t status;
    mode_t mode;
  } cases[] = {
      {"600", 0, 0600},
      {"7", 0, 07},
      {"640", 0, 0640},
      {"8", CFI_BAD_PARAMETER, 0640},
      {"1755", CFI_BAD_PARAMETER, 0640},
      {"", CFI_BAD_PARAMETER, 0640},
      {"6 4", CFI_BAD_PARAMETER, 0640},
  };
  for (const Case& c : cases) {
    // Only length limits the digits. After "600", copying "7" leaves "700" in the buffer with
    // length 1, and the result must be 07, not 0700.
    header.protection.length = static_cast<int32_t>(std::string(c.text).size());
    std::copy(c.text, c.text + header.protection.length, header.protection.text);
    EXPECT_EQ(udModHdr(&a, 55, CFI_VALID_PROTECTION, &header), c.status) << c.text;
    struct stat info;
    ASSERT_EQ(stat("fix/a.ves", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.text;
  }
  EXPECT_EQ(udModHdr(&a, 55, CFI_VALID_REPRESENTATION, &header), CFI_INVALID_REQUEST);
  EXPECT_EQ(udModHdr(&a, 55, CFI_VALID_OWNER, &header), CFI_INVALID_REQUEST);
  // An empty mask changes nothing and succeeds, although the header still holds the refused "6 4".
  EXPECT_EQ(udModHdr(&a, 55, 0, &header), 0);

  uint16_t word = 0;
  ASSERT_EQ(udGetProt(&a, 55, &word), 0);
  // 0x0100 is the owner's read bit (0400), 0x00A0 the pair for the owner's write bit (0200) and
  // 0x0010 the group's read bit (0040).
  EXPECT_EQ(word, 0x0100 | 0x00A0 | 0x0010);  // 0640
  // The last argument clears bits: 0640 without the owner's write pair is 0440. Group read, given
  // as the third argument, stays on.
  ASSERT_EQ(udModProt(&a, 55, 0x0010, 0x00A0), 0);
  struct stat info;
  ASSERT_EQ(stat("fix/a.ves", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0440u);
  EXPECT_EQ(udProtToMode(0x0020), 0200u);  // either bit of a write pair
  EXPECT_EQ(udProtToMode(0x0001 | 0x0004 | 0x0008), 07000u);
  // Twelve mode bits fill all sixteen bits of the word, because some of them, such as owner write,
  // set more than one.
  EXPECT_EQ(UD__mode_to_prot(07777), 0xFFFF);
}

TEST_F(ListingTest, DatesOwnersAndDirectories) {
  CMSG a = make_spec("fix/a");
  time_t when = 0;
  struct stat info;
  ASSERT_EQ(stat("fix/a.ves", &info), 0);
  EXPECT_EQ(udGetOSDate(&a, 55, UD_DATE_MODIFICATION, &when), 0);
  EXPECT_EQ(when, info.st_mtime);
  // An unknown date number returns 0 but leaves the output alone, so the 42 must survive. Success
  // alone does not prove that a date was stored.
  when = 42;
  EXPECT_EQ(udGetOSDate(&a, 55, 9, &when), 0);
  EXPECT_EQ(when, 42);
  int32_t owner[2] = {-1, -1};
  EXPECT_EQ(udGetOwner(&a, 55, owner), 0);
  // The group comes first and the user second.
  EXPECT_EQ(owner[0], static_cast<int32_t>(info.st_gid));
  EXPECT_EQ(owner[1], static_cast<int32_t>(info.st_uid));
  EXPECT_EQ(udModOwner(&a, 55), CFI_INVALID_REQUEST);
  CMSG missing = make_spec("fix/none");
  EXPECT_EQ(udGetOSDate(&missing, 55, 1, &when), CFI_FILE_NOT_FOUND);
  EXPECT_EQ(udReserve(&a, 55), CFI_INVALID_REQUEST);
  EXPECT_EQ(udUnreserve(&a, 55), CFI_INVALID_REQUEST);
  EXPECT_EQ(udCopy(), 2);

  CMSG dir = make_spec("made");
  EXPECT_EQ(udCreDir(&dir), 0);
  EXPECT_EQ(udCreDir(&dir), CFI_FILE_EXISTS);
  EXPECT_EQ(udGetType(&dir, 0), UD_TYPE_DIRECTORY);
}

}  // namespace
