// The rule by which an appended file is reached through a symbolic link: a link that
// another user could have planted in a shared directory is not followed.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "services/ud/ud_internal.h"
#include "ud_fixture.h"

namespace {

// A user other than the one running the tests (and not root).
constexpr uid_t kOtherUser = 4242;

class LinkRuleTest : public UdTest {};

TEST_F(LinkRuleTest, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePlantedIt) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  write_file("private.txt", "the victim's\n");
  const struct {
    mode_t directory_mode;
    bool others_link;  // the link belongs to another user (else to the user)
    bool followed;
  } cases[] = {
      {01777, true, false}, {0777, true, false}, {01755, true, false},
      {0755, true, true},   {0775, true, true},  {01777, false, true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.directory_mode) + (c.others_link ? " other's link" : " own link"));
    const std::string directory = "shared" + std::to_string(number++);
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    ASSERT_EQ(chmod(directory.c_str(), c.directory_mode), 0);
    const std::string link = directory + "/out.lis";
    ASSERT_EQ(symlink((cwd() + "/private.txt").c_str(), link.c_str()), 0);
    if (c.others_link) {
      ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    }
    EXPECT_EQ(UD__may_follow_link(link.c_str()), c.followed);
    EXPECT_EQ(UD__may_follow_link((cwd() + "/" + link).c_str()), c.followed);
  }
  // A name that is not a link, or is missing, is no link to follow.
  ASSERT_EQ(lchown("private.txt", kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chmod(".", 01777), 0);
  EXPECT_TRUE(UD__may_follow_link("private.txt"));
  EXPECT_TRUE(UD__may_follow_link("missing.lis"));
  chmod(".", 0700);
}

}  // namespace
