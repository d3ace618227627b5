// Reports of one table and of all tables, to standard output and the system log.
#include <string>

#include "core/hash/rt_hash_fixture.h"

namespace {

// Gives the pointer in the form the expected texts use: "0x" and sixteen zero-padded hex digits,
// so null becomes 0x0000000000000000. That is 18 characters and the terminator, well within the
// 32-byte buffer.
std::string address_of(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// Runs one report with standard output captured and hands back its text, so tests can compare it
// whole. The status check is an EXPECT because an ASSERT would need a function returning void.
std::string report(RT_HASH_table* table, int32_t detail) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RT_HASH_print_statistics(table, RT_HASH_PRINT_TO_STDOUT, detail), RT_HASH_VALID_TABLE);
  // Pushes text still held in the stdio buffer out to the capture before it is read back.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// One slot puts both keys on the same chain, which makes the comparison counts and the order of
// the entries predictable. Each higher detail level must repeat the text of the lower one and add
// to its end.
TEST_F(RtHashTest, TheTableReportGivesFiguresChainsAndEntries) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
  const int32_t five = 5;
  const int32_t six = 6;
  RT_HASH_add_key(table, "abc", &five);
  RT_HASH_add_key(table, "xyz", &six);
  // The first insertion meets an empty chain and the second is compared with one entry, giving 1
  // comparison over 2 accesses. The average of 0.5 is reported as the whole number 0.
  const std::string figures = "Table resides at " + address_of(table) +
                              "\n"
                              "Key type = 0, key size = 256\n"
                              "Data type = 0, data size = 4\n"
                              "Desired comparisons = 1\n"
                              "Total comparisons = 1\n"
                              "Total accesses = 2\n"
                              "Average comparisons = 0\n"
                              "Number of times variance exceeded = 0\n"
                              "Number of slots = 1\n"
                              "Number of active keys = 2\n"
                              "Rehashing ? 0\n"
                              "Times rehashed = 0\n"
                              "Last slot returned in 'get_next' = -1\n"
                              "Last slot node in 'get_next' = 0x0000000000000000\n";
  EXPECT_EQ(report(table, 0), figures);
  const std::string chains =
      "Slot 0 has 2 keys\n"
      "Number of slots = 1, Number of active slots = 1\n"
      "Longest chain = 2, Average chain over active slots = 2\n";
  EXPECT_EQ(report(table, 1), figures + chains);
  // The key added last is listed first in its chain, so xyz comes before abc. The figures are the
  // same as in the earlier reports, so printing must not count as an access.
  EXPECT_EQ(report(table, 2), figures + chains + "Key = xyz,  Data = 6\nKey = abc,  Data = 5\n");
  RT_HASH_delete_table(table);
}

TEST_F(RtHashTest, EntriesAreShownByTheirTypes) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_4TAGS, RT_HASH_DATA_3DOUBLES, nullptr, nullptr, nullptr, 1, 1);
  // The last tag has all 32 bits set and is expected as -1 below: tags are stored unsigned but
  // printed as signed numbers.
  const uint32_t tags[4] = {1, 2, 3, 4294967295u};
  const double data[3] = {0.5, 1e10, -2.0};
  RT_HASH_add_key(table, tags, data);
  const std::string out = report(table, 2);
  EXPECT_NE(out.find("Key = (1,2,3,-1), Data = (0.5,1e+10,-2)\n"), std::string::npos) << out;
  // Equal first and last positions mean that the line is not printed a second time.
  EXPECT_EQ(out.find("Average comparisons"), out.rfind("Average comparisons"));
  RT_HASH_delete_table(table);

  // With no access yet there is nothing to divide by, so the average line has to be left out
  // rather than shown as zero.
  RT_HASH_table* fresh =
      RT_HASH_create_table(RT_HASH_KEY_POINTER, RT_HASH_DATA_UNSIGNED, nullptr, nullptr, nullptr, 1, 1);
  EXPECT_EQ(report(fresh, 0).find("Average comparisons"), std::string::npos)
      << "no average without accesses";
  RT_HASH_delete_table(fresh);
}

TEST_F(RtHashTest, TheAllTablesReportGoesToTheLogNewestFirst) {
  RT_HASH_table* older =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
  RT_HASH_table* newer =
      RT_HASH_create_table(RT_HASH_KEY_TAG, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
  EXPECT_EQ(RT_HASH_print_all_statistics(RT_HASH_PRINT_TO_LOG, 0), RT_HASH_VALID_TABLE);
  // The log is copied before the usage is asked for. The two agree only if reporting leaves the
  // area's persistent byte counts as they were.
  const std::string log = catcher.log();
  SM_statistics usage;
  SM_ask_area_statistics(RT_HASH__ask_area(), &usage);
  // Numbering starts at 1 with the table made last, so the newer table belongs directly after the
  // usage line.
  const std::string head =
      "\n\n-------------------RT_HASH--------------------------\n"
      "RT_HASH statistics for all currently defined tables.\n"
      "-------------------RT_HASH--------------------------\n"
      "\nRT_HASH Storage Manager usage: Maximum bytes in use: " +
      std::to_string(usage.persistent_max_bytes) +
      ", Current bytes in use: " + std::to_string(usage.persistent_bytes_in_use) +
      "\n\nTable number: 1.\nTable resides at " + address_of(newer) + "\n";
  // Only the start of the log is compared, because the figures of the first table follow it. If
  // the log is shorter, substr returns what there is and the comparison fails normally.
  EXPECT_EQ(log.substr(0, head.size()), head);
  // Keeps the usage comparison from passing merely because both sides are zero: two live tables
  // must occupy some bytes.
  EXPECT_GT(usage.persistent_bytes_in_use, 0u);
  EXPECT_NE(log.find("\n\nTable number: 2.\nTable resides at " + address_of(older) + "\n"),
            std::string::npos);
  RT_HASH_delete_table(newer);
  RT_HASH_delete_table(older);
}

TEST_F(RtHashTest, TheAllTablesReportWorksBeforeStartUp) {
  // After the reset the module has no tables, yet the report must still succeed, with zero usage
  // and no table sections even at detail 2.
  RT_HASH__reset_module();
  ::testing::internal::CaptureStdout();
  // The status is kept and checked after the capture ends, so that a failure message is not
  // swallowed by it.
  const int32_t status = RT_HASH_print_all_statistics(RT_HASH_PRINT_TO_STDOUT, 2);
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, RT_HASH_VALID_TABLE);
  EXPECT_NE(out.find("Maximum bytes in use: 0, Current bytes in use: 0"), std::string::npos) << out;
  EXPECT_EQ(out.find("Table number"), std::string::npos);
}

// Both report functions must raise an internal error for a destination they do not know. The
// expected text holds the function's own name and the bad value, so a check shared by both still
// has to tell them apart.
TEST_F(RtHashTest, ReportsRefuseAnUnknownDestination) {
  RT_HASH_table* table =
      RT_HASH_create_table(RT_HASH_KEY_INTEGER, RT_HASH_DATA_INTEGER, nullptr, nullptr, nullptr, 1, 1);
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_print_statistics(table, 2, 0); }, ERROR_INTERNAL_NUMBER,
                             "RT_HASH_print_statistics passed bad where 2"));
  EXPECT_TRUE(catcher.raises([&] { RT_HASH_print_all_statistics(-1, 0); }, ERROR_INTERNAL_NUMBER,
                             "RT_HASH_print_all_statistics passed bad where -1"));
  RT_HASH_delete_table(table);
}

}  // namespace
