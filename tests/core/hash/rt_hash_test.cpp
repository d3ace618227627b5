// Start-up of the run-time hash tables: one area of their own and their error texts.

#include <gtest/gtest.h>

#include "core/error/error.h"
#include "core/hash/rt_hash.h"
#include "core/mem/sm.h"

namespace {

// Uses no fixture, because the state before start-up is part of the test. The storage manager
// starts first, since the hash tables take their area from it.
TEST(RtHashStartUp, MakesItsAreaOnceAndRegistersItsTexts) {
  SM_init_module();
  EXPECT_EQ(RT_HASH__ask_area(), -1);
  RT_HASH_init_module();
  const int32_t area = RT_HASH__ask_area();
  // An id above the persistent area's shows that the module has an area of its own.
  ASSERT_GT(area, SM_PERSISTENT_AREA);
  EXPECT_STREQ(SM_ask_area_name(area), RT_HASH_AREA_NAME);

  RT_HASH_init_module();
  EXPECT_EQ(RT_HASH__ask_area(), area);
  int32_t areas_in_use = 0;
  // The same marker starts the iteration and ends it.
  for (int32_t id = SM_next_area(SM_ITERATION_START); id != SM_ITERATION_START; id = SM_next_area(id)) {
    ++areas_in_use;
  }
  EXPECT_EQ(areas_in_use, 3) << "the two system areas and the hash tables' area";

  EXPECT_STREQ(ERROR_decode(RT_HASH_EXISTING_KEY), "RT_HASH asked to add an existing key");
  EXPECT_STREQ(ERROR_decode(RT_HASH_NOT_3DVEC), "RT_HASH table does not have 3DVEC keys");
  // The base only marks where the module's codes begin and has no text.
  EXPECT_EQ(ERROR_decode(RT_HASH_ERROR_BASE), nullptr);
  EXPECT_EQ(ERROR_ask_base(RT_HASH_NOT_INITIALIZED), RT_HASH_ERROR_BASE);
}

}  // namespace
