// Directory listings through channels: entries, options, end codes, sub-listings,
// part-header fields of PART entries and the full specification of an entry.
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>

#include "dirs_fixture.h"
#include "services/cfi/cfi_channel.h"
#include "services/dirs/cfi_dir.h"
#include "services/names/cfi_names.h"
#include "services/ud/ud.h"

namespace {

// Each test starts from the same directory: five entries a plain listing returns, plus a dot file
// and a 31-character name that it leaves out. The file in "sub" shows that a listing does not
// descend by itself.
class ListingTest : public DirsTest {
 protected:
  void SetUp() override {
    DirsTest::SetUp();
    write_file("a.ves", "x");
    write_file("b.vei", "y");
    write_file(".hidden", "h");
    write_file(std::string(31, 'n'), "long");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_file("sub/c.ves", "c");
    PartHeader part;
    part.short_field = 42;
    write_file("p.prt", part_file_bytes(part));
    write_file("bad.prt", "not a part file");  // listed all the same
  }

  // Returns the channel when the listing opens and a negative code when it is refused, both
  // through the one status argument. The preset -999 makes a call that never sets it fail the
  // callers' checks.
  int32_t open_listing(const std::string& directory, int32_t options, const std::string& pattern = "") {
    CMSG dirspec = make_spec(directory);
    CMSG pattern_spec = make_spec(pattern);
    dirspec.length = static_cast<int32_t>(directory.size());  // an over-long one as it is
    pattern_spec.length = static_cast<int32_t>(pattern.size());
    int32_t status = -999;
    fm1060_(&dirspec, &options, nullptr, &pattern_spec, &status);
    return status;
  }

  // Every entry up to the end code; the end code in *end.
  std::set<std::string> entries(int32_t channel, int32_t* end, udHdr* part_entry = nullptr) {
    // A set, because the order in which a directory yields its entries is not fixed.
    std::set<std::string> names;
    for (;;) {
      // A fresh record for each entry, so no field can be carried over from the entry before.
      udHdr header{};
      int32_t status = -999;
      fm1160_(&channel, &header, &status);
      // Any nonzero status ends the loop, a failure as well as the normal end, so callers compare
      // *end with the code they expect.
      if (status != 0) {
        *end = status;
        return names;
      }
      names.insert(text_of(header.name));
      if (part_entry != nullptr && text_of(header.name) == "p.prt") *part_entry = header;
    }
  }

  void close_listing(int32_t channel) {
    fmFcb* block = CFI__open_block(channel);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fmDirClose(block), 0);
  }
};

TEST_F(ListingTest, ListsVisibleShortNamesThenKeepsReturningTheEndCode) {
  const int32_t channel = open_listing(".", 0);
  ASSERT_GE(channel, 0);
  // A top-level listing keeps the specification it was opened with; for a sub-listing that field
  // is expected to be empty.
  EXPECT_EQ(text_of(CFI__open_block(channel)->spec_at_open), text_of(CFI__open_block(channel)->spec));
  int32_t end = 0;
  udHdr part{};
  EXPECT_EQ(entries(channel, &end, &part),
            (std::set<std::string>{"a.ves", "b.vei", "bad.prt", "p.prt", "sub"}));
  EXPECT_EQ(end, UD_LIST_END);
  // One more read after the end must give the same code again, neither an error nor a restart.
  udHdr header{};
  int32_t status = 0;
  fm1160_(&channel, &header, &status);
  EXPECT_EQ(status, UD_LIST_END);

  // The part file's header fields came with its entry.
  EXPECT_EQ(part.valid_mask & 0xF4, 0xF4);
  EXPECT_EQ(part.short_field, 42);
  // The header stores representation word 0, yet the entry carries 15: the stored code is
  // translated, not copied.
  EXPECT_EQ(part.representation, 15);
  EXPECT_EQ(text_of(part.text1), "first");
  EXPECT_EQ(text_of(part.text2), "second");
  EXPECT_EQ(part.dates[CFI_DATE_CREATION].day, 20000);

  close_listing(channel);
  // Getting the same channel number back shows that the close released it, and five entries again
  // show that the new listing starts from the beginning.
  const int32_t again = open_listing(".", 0);
  EXPECT_EQ(again, channel);
  EXPECT_EQ(entries(again, &end).size(), 5u);
  close_listing(again);
}

TEST_F(ListingTest, NamesOnlyDoesNotOpenPartFiles) {
  const int32_t channel = open_listing(dir_.path(), UD_LIST_NAMES_ONLY);
  ASSERT_GE(channel, 0);
  udHdr part{};
  for (;;) {
    udHdr header{};
    int32_t status = 0;
    fm1160_(&channel, &header, &status);
    if (status != 0) break;
    if (text_of(header.name) == "p.prt") part = header;
  }
  // The same file that fills the header bits in a plain listing must come back with an empty mask
  // here.
  EXPECT_EQ(part.valid_mask, 0);
  EXPECT_EQ(part.text1.length, 0);
  close_listing(channel);
}

TEST_F(ListingTest, PatternSelectsEntries) {
  // The upper-case pattern has to match the lower-case name, so matching ignores case. "sub/c.ves"
  // would match too but lies one level down.
  const int32_t channel = open_listing(".", UD_LIST_PATTERN_ARG, "*.VES");
  ASSERT_GE(channel, 0);
  int32_t end = 0;
  EXPECT_EQ(entries(channel, &end), std::set<std::string>{"a.ves"});
  close_listing(channel);
}

TEST_F(ListingTest, SubListingEndsWithItsOwnCodeAndClosesWithItsParent) {
  const int32_t parent = open_listing(".", 0);
  ASSERT_GE(parent, 0);
  // The name is given relative to the parent listing, whose channel is the first argument.
  const CMSG sub_name = make_spec("sub");
  int32_t sub = -999;
  fm1061_(&parent, &sub_name, &sub);
  ASSERT_GE(sub, 0);
  EXPECT_EQ(CFI__open_block(sub)->parent_listing, parent);
  EXPECT_EQ(CFI__open_block(sub)->spec_at_open.length, 0);
  int32_t end = 0;
  EXPECT_EQ(entries(sub, &end), std::set<std::string>{"c.ves"});
  EXPECT_EQ(end, UD_LIST_SUB_END);

  // Closing the parent must also release the sub-listing's channel, so the test does not close
  // that one itself.
  close_listing(parent);
  EXPECT_EQ(CFI__open_block(sub), nullptr);
}

TEST_F(ListingTest, FullSpecificationOfAnEntry) {
  const int32_t channel = open_listing(".", 0);
  const CMSG entry = make_spec("a.ves");
  CMSG spec{};
  int32_t status = -999;
  fm1161_(&channel, &entry, &spec, &status);
  // Only the sign of the status is checked. The listing was opened as ".", yet the result has to
  // be the full path.
  EXPECT_GE(status, 0);
  EXPECT_EQ(text_of(spec), dir_.file("a.ves"));
  close_listing(channel);
}

TEST_F(ListingTest, RefusalsAndFailures) {
  int32_t status = 0;
  EXPECT_EQ(open_listing(std::string(133, 'd'), 0), CFI_FILESPEC_TOO_LONG);
  EXPECT_EQ(open_listing(".", UD_LIST_PATTERN_ARG, std::string(31, '*')), CFI_NAME_TOO_LONG);
  EXPECT_LT(open_listing("missing", 0), 0);
  EXPECT_EQ(CFI__open_block(0), nullptr);  // the failed listing gave its channel back

  // Channels that are not listings.
  write_file("plain.bin", "data");
  const int32_t binary = open_binary("plain.bin", UD_ACC_READ);
  ASSERT_GE(binary, 0);
  udHdr header{};
  CMSG spec{};
  const CMSG entry = make_spec("sub");
  // The cases are an open channel of another kind, a negative number, and a number this test has
  // not opened. All three routines must answer each with the same code.
  for (const int32_t channel : {binary, -1, 20}) {
    fm1160_(&channel, &header, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    fm1161_(&channel, &entry, &spec, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
    fm1061_(&channel, &entry, &status);
    EXPECT_EQ(status, CFI_NOT_OPEN);
  }
  close_channel(binary);

  // A sub-listing of a missing entry gives its channel back.
  const int32_t parent = open_listing(".", 0);
  const CMSG missing = make_spec("nothing");
  fm1061_(&parent, &missing, &status);
  EXPECT_LT(status, 0);
  // With only the parent open, the sub-listing is expected to take the next number, so a channel
  // kept after the failure would show there.
  EXPECT_EQ(CFI__open_block(parent + 1), nullptr);
  close_listing(parent);
}

}  // namespace
