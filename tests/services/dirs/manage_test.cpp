// File management: existence, deletion, renaming, directories, reservations,
// attributes with part-header fields, and the default directories.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "dirs_fixture.h"
#include "services/dirs/cfi_dir.h"
#include "services/names/cfi_names.h"

namespace {

// Type numbers select the extension, which is why the tests name files without one: "p" with type
// 2 means p.prt, "a" with type 55 means a.ves.
constexpr int32_t TYPE_PART = 2;
constexpr int32_t TYPE_SOURCE = 55;  // .ves

// lstat looks at the name itself and does not follow it, so a symbolic link counts as existing
// even when its target is gone.
bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Returns an empty string on failure, which makes a comparison with a real path fail instead of
// reading an unset buffer.
std::string working_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

using ManageTest = DirsTest;

TEST_F(ManageTest, ExistenceInAnExistingOrAMissingDirectory) {
  write_file("a.ves", "x");
  struct Case {
    std::string spec;
    int32_t status;
  };
  // A missing file in an existing directory gives 1, which is an answer and not an error; a
  // missing directory has its own code.
  for (const Case& c : {Case{"a", 0}, Case{"b", 1}, Case{"nodir/b", CFI_DIRECTORY_NOT_FOUND},
                        Case{std::string(133, 'a'), CFI_FILESPEC_TOO_LONG}}) {
    SCOPED_TRACE(c.spec);
    const CMSG spec = make_spec(c.spec);
    CMSG over = spec;
    // Only the length is raised to 133, whatever text make_spec kept, so the refusal has to come
    // from the length.
    if (c.spec.size() > L_SPEC) over.length = static_cast<int32_t>(c.spec.size());
    // 1055 must still find a.ves, so the added thousand may not change the extension that 55
    // selects.
    const int32_t type = TYPE_SOURCE + 1000;
    int32_t status = -999;
    fm1500_(&over, &type, &status);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(ManageTest, DeletesFilesReadOnlyFilesAndEmptyDirectories) {
  write_file("a.ves", "x");
  write_file("r.ves", "x");
  // On POSIX systems removing a file depends on the directory's permissions, not the file's own,
  // so mode 0444 must not stop the deletion.
  chmod("r.ves", 0444);
  ASSERT_EQ(mkdir("empty", 0755), 0);
  const int32_t type = TYPE_SOURCE;
  // With type 0 the name is used without an extension, which is how directories are addressed
  // here.
  const int32_t directory_type = 0;
  int32_t status = -999;
  for (const char* name : {"a", "r"}) {
    const CMSG spec = make_spec(name);
    fm1510_(&spec, &type, &status);
    EXPECT_EQ(status, 0) << name;
  }
  const CMSG empty = make_spec("empty");
  fm1510_(&empty, &directory_type, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists("a.ves") || exists("r.ves") || exists("empty"));
  // Deleting the same directory a second time must report it as not found, not succeed silently.
  fm1510_(&empty, &directory_type, &status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);
}

TEST_F(ManageTest, RenameNeverReplacesAnExistingFile) {
  write_file("a.ves", "a");
  write_file("b.ves", "b");
  const int32_t type = TYPE_SOURCE;
  const CMSG a = make_spec("a");
  const CMSG b = make_spec("b");
  int32_t status = -999;
  // A plain POSIX rename would replace b.ves without a word, so the contents of both files are
  // checked as well as the status.
  fm1520_(&a, &type, &b, &status);
  EXPECT_EQ(status, CFI_FILE_EXISTS);
  EXPECT_EQ(read_file("a.ves"), "a");
  EXPECT_EQ(read_file("b.ves"), "b");

  const CMSG c = make_spec("c");
  fm1520_(&a, &type, &c, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("c.ves"), "a");
  EXPECT_FALSE(exists("a.ves"));

  // A name not found with the type's extension is renamed as given.
  write_file("plain", "p");
  // There is no plain.ves, so the routine falls back to "plain" itself, and the new name then gets
  // no extension either: the result is "other", not "other.ves".
  const CMSG plain = make_spec("plain");
  const CMSG other = make_spec("other");
  fm1520_(&plain, &type, &other, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("other"), "p");

  // A specification may name another directory.
  ASSERT_EQ(mkdir("sub", 0755), 0);
  // The target is a full path without an extension, and the type adds it there too: c.ves becomes
  // sub/d.ves.
  const CMSG into_sub = make_spec(dir_.file("sub/d"));
  fm1520_(&c, &type, &into_sub, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("sub/d.ves"), "a");
}

TEST_F(ManageTest, RenameChecksTheNewNamesLength) {
  write_file("a.ves", "a");
  const int32_t type = TYPE_SOURCE;
  const CMSG a = make_spec("a");
  int32_t status = -999;
  // The name and the whole specification have separate limits and codes: 31 characters are too
  // many for the name, while L_SPEC + 1 exceeds the specification.
  const CMSG thirty_one = make_spec(std::string(31, 'n'));
  fm1520_(&a, &type, &thirty_one, &status);
  EXPECT_EQ(status, CFI_NAME_TOO_LONG);
  CMSG over = make_spec("x");
  over.length = L_SPEC + 1;
  fm1520_(&a, &type, &over, &status);
  EXPECT_EQ(status, CFI_FILESPEC_TOO_LONG);
  // Both refusals must come before the file is touched, so the source is still under its old name.
  EXPECT_EQ(read_file("a.ves"), "a");
}

TEST_F(ManageTest, DirectoriesPurgeAndReservations) {
  const CMSG spec = make_spec("made");
  const int32_t type = 0;
  int32_t status = -999;
  fm1530_(&spec, &type, &status);
  EXPECT_EQ(status, 0);
  struct stat info;
  ASSERT_EQ(stat("made", &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Creating a directory that is already there is refused and not treated as done.
  fm1530_(&spec, &type, &status);
  EXPECT_EQ(status, CFI_FILE_EXISTS);

  fm1511_(&spec, &type, &status);
  EXPECT_EQ(status, 0);
  // Both reservation routines are expected to answer that the request is invalid, even for a name
  // that exists.
  fm1540_(&spec, &type, &type, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
  fm1541_(&spec, &type, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
}

// ---- Attributes --------------------------------------------------------------------

TEST_F(ManageTest, AttributesOfAPartFileIncludeItsHeaderFields) {
  PartHeader part;
  part.short_field = 9;
  write_file("p.prt", part_file_bytes(part));
  const CMSG spec = make_spec("p");
  const int32_t type = TYPE_PART;
  // Text 2 and the dates are left out of the request; the checks below cover only what was asked
  // for.
  const int32_t mask = CFI_VALID_SIZE | CFI_VALID_SHORT | CFI_VALID_TEXT1 | CFI_VALID_REPRESENTATION;
  udHdr header{};
  int32_t status = -999;
  fm1550_(&spec, &type, &mask, &header, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(header.type, TYPE_PART);
  EXPECT_EQ(header.size, 304);
  EXPECT_EQ(header.short_field, 9);
  EXPECT_EQ(text_of(header.text1), "first");
  EXPECT_EQ(header.representation, 15);
  EXPECT_EQ(header.valid_mask & (CFI_VALID_SHORT | CFI_VALID_TEXT1 | CFI_VALID_REPRESENTATION),
            CFI_VALID_SHORT | CFI_VALID_TEXT1 | CFI_VALID_REPRESENTATION);
  // A full path that already ends in .prt must reach the same file, so the extension may not be
  // added twice.
  const CMSG with_extension = make_spec(dir_.file("p.prt"));
  udHdr again{};
  fm1550_(&with_extension, &type, &mask, &again, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(again.short_field, 9);

  // A file of another type has no part-header fields.
  write_file("a.ves", "x");
  const CMSG source = make_spec("a");
  const int32_t source_type = TYPE_SOURCE;
  udHdr plain{};
  // Asking for header fields of a source file is not an error: the size is still delivered, and
  // the clear bit tells the caller that the short field holds nothing.
  fm1550_(&source, &source_type, &mask, &plain, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(plain.size, 1);
  EXPECT_EQ(plain.valid_mask & CFI_VALID_SHORT, 0);
}

TEST_F(ManageTest, ChangingAttributesWritesThePartHeader) {
  const std::string original = part_file_bytes(PartHeader{});
  write_file("p.prt", original);
  const CMSG spec = make_spec("p");
  const int32_t type = TYPE_PART;
  udHdr header{};
  header.short_field = 77;
  header.protection.length = 3;
  std::memcpy(header.protection.text, "640", 3);
  int32_t status = -999;

  // The representation cannot be changed: nothing of the header changes.
  int32_t mask = CFI_VALID_REPRESENTATION | CFI_VALID_SHORT;
  fm1551_(&spec, &type, &mask, &header, &status);
  EXPECT_EQ(status, CFI_INVALID_REQUEST);
  EXPECT_EQ(read_file("p.prt"), original);

  mask = CFI_VALID_SHORT | CFI_VALID_PROTECTION;
  fm1551_(&spec, &type, &mask, &header, &status);
  EXPECT_EQ(status, 0);
  // Offset 30 is the short field's place in the header; the default header is little-endian, so
  // the new value has to be stored that way too.
  EXPECT_EQ(short_at(read_file("p.prt"), 30, false), 77);
  struct stat info;
  ASSERT_EQ(stat("p.prt", &info), 0);
  // The text "640" is read as octal digits. Masking with 0777 drops the file-type bits that
  // st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ManageTest, ChangingAttributesRefusesOverlongValues) {
  write_file("p.prt", part_file_bytes(PartHeader{}));
  const CMSG spec = make_spec("p");
  const int32_t type = TYPE_PART;
  int32_t status = 0;
  struct Case {
    int32_t mask;
    udHdr header;
    int32_t status;
  };
  // Each record breaks one rule, and its mask selects just that field: an owner of 17 characters,
  // a text of 133, four protection digits where three are taken, and an 8, which is no octal
  // digit.
  udHdr long_owner{};
  long_owner.owner.length = 17;
  udHdr long_text{};
  long_text.text2.length = 133;
  udHdr four_digits{};
  four_digits.protection.length = 4;
  std::memcpy(four_digits.protection.text, "0644", 4);
  udHdr not_octal{};
  not_octal.protection.length = 3;
  std::memcpy(not_octal.protection.text, "648", 3);
  for (const Case& c : {Case{CFI_VALID_OWNER, long_owner, CFI_PARAMETER_TOO_BIG},
                        Case{CFI_VALID_TEXT2, long_text, CFI_PARAMETER_TOO_BIG},
                        Case{CFI_VALID_PROTECTION, four_digits, CFI_BAD_PARAMETER},
                        Case{CFI_VALID_PROTECTION, not_octal, CFI_BAD_PARAMETER}}) {
    fm1551_(&spec, &type, &c.mask, &c.header, &status);
    EXPECT_EQ(status, c.status) << c.mask;
  }
  CMSG over = spec;
  over.length = L_SPEC + 1;
  // Mask 0 selects no field, so the overlong owner cannot be the reason for the refusal. This
  // routine reports an overlong specification as a parameter too big, unlike the rename and
  // existence routines.
  const int32_t mask = 0;
  fm1551_(&over, &type, &mask, &long_owner, &status);
  EXPECT_EQ(status, CFI_PARAMETER_TOO_BIG);
}

// ---- Default directories -------------------------------------------------------------

TEST_F(ManageTest, DefaultDirectoriesAreAskedAndSet) {
  // Setting directory 3001 changes the working directory of the whole process, so the starting one
  // is kept and restored at the end; later tests would otherwise run somewhere else.
  const std::string start = working_directory();
  ASSERT_EQ(mkdir("lib", 0755), 0);
  ASSERT_EQ(mkdir("work", 0755), 0);
  int32_t status = -999;
  CMSG spec{};

  const int32_t current = 3001;
  const CMSG work = make_spec(dir_.file("work"));
  fm1610_(&current, &work, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(working_directory(), dir_.file("work"));
  fm1600_(&current, &spec, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of(spec), dir_.file("work"));

  // Setting 1003 only records a directory: the working directory must stay at "work".
  const int32_t second_library = 1003;
  const CMSG lib = make_spec(dir_.file("lib"));
  fm1610_(&second_library, &lib, &status);
  EXPECT_EQ(status, 0);
  fm1600_(&second_library, &spec, &status);
  EXPECT_EQ(text_of(spec), dir_.file("lib"));
  EXPECT_EQ(working_directory(), dir_.file("work"));

  const CMSG missing = make_spec(dir_.file("missing"));
  // A directory that does not exist is refused, and the earlier setting has to survive the failed
  // call.
  fm1610_(&second_library, &missing, &status);
  EXPECT_EQ(status, CFI_FILE_NOT_FOUND);
  fm1600_(&second_library, &spec, &status);
  EXPECT_EQ(text_of(spec), dir_.file("lib"));

  // Asking and setting must accept the same numbers: 1003 is valid, while 1004 just above it is
  // refused by both.
  for (const int32_t bad : {0, 4, 1004}) {
    fm1600_(&bad, &spec, &status);
    EXPECT_EQ(status, CFI_BAD_PARAMETER);
    fm1610_(&bad, &lib, &status);
    EXPECT_EQ(status, CFI_BAD_PARAMETER);
  }
  ASSERT_EQ(chdir(start.c_str()), 0);
}

}  // namespace
