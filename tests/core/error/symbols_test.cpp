// Names of code addresses: routines, objects, lines and offsets from the
// debugging information, the dynamic-symbol fallback, and addresses that
// have no name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/error/trace_internal.h"

#define KEEP_FRAME() asm volatile("" ::: "memory")

extern "C" __attribute__((noinline)) void trace_test_marker() { KEEP_FRAME(); }
// The program's entry, from the C run-time's start file: no debugging information.
extern "C" void _start();

namespace {

struct Symbol {
  std::string module;
  std::string object;
  std::string routine;
  int line;
  uintptr_t offset;
};

Symbol symbol_at(const void* address) {
  char module[ERROR_TRACE_NAME_SIZE] = "#";
  char object[ERROR_TRACE_NAME_SIZE] = "#";
  char routine[ERROR_TRACE_NAME_SIZE] = "#";
  Symbol symbol{};
  symbol.line = -1;
  GetSymbolInfo(address, module, object, routine, &symbol.line, &symbol.offset);
  symbol.module = module;
  symbol.object = object;
  symbol.routine = routine;
  return symbol;
}

const void* at(const void* address, int bytes) { return static_cast<const char*>(address) + bytes; }

__attribute__((noinline)) void* return_address() {
  void* address = __builtin_return_address(0);
  KEEP_FRAME();
  return address;
}

__attribute__((noinline)) int named_routine(int value) {
  KEEP_FRAME();
  return value + 1;
}

class SymbolsWithDebugInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ERROR__debug_info_available()) GTEST_SKIP() << "no libdw";
  }
};

TEST_F(SymbolsWithDebugInfo, RoutineObjectLineAndOffset) {
  const int call_line = __LINE__ + 1;
  void* call = return_address();
  Symbol inside = symbol_at(at(call, -1));
  EXPECT_EQ(inside.module, "test_core_error");
  EXPECT_EQ(inside.object, "symbols_test");
  EXPECT_EQ(inside.routine,
            "(anonymous namespace)::SymbolsWithDebugInfo_RoutineObjectLineAndOffset_Test::TestBody()");
  EXPECT_EQ(inside.line, call_line);

  // A routine's first byte starts a line: no offset.
  Symbol start = symbol_at(reinterpret_cast<const void*>(&named_routine));
  EXPECT_EQ(start.routine, "(anonymous namespace)::named_routine(int)");
  EXPECT_GT(start.line, 0);
  EXPECT_EQ(start.offset, 0u);
}

TEST_F(SymbolsWithDebugInfo, InterruptedFrameIsNamedAtItsOwnAddress) {
  void* start = reinterpret_cast<void*>(&named_routine);
  char interrupted[ERROR__FRAME_LINE_SIZE];
  char returned[ERROR__FRAME_LINE_SIZE];
  ERROR__describe_frame(interrupted, sizeof interrupted, 1, {start, true});
  ERROR__describe_frame(returned, sizeof returned, 1, {start, false});
  std::string line = interrupted;
  EXPECT_NE(line.find("symbols_test\\(anonymous namespace)::named_routine(int) Line "), std::string::npos)
      << line;
  EXPECT_EQ(line.find(" +0x"), std::string::npos) << line;
  // A return address there follows a call in whatever lies before the routine.
  EXPECT_EQ(std::string(returned).find("named_routine"), std::string::npos) << returned;
}

// The entry lies in the image, in no compilation unit of it: a routine
// name from the symbol table, but no object name borrowed from a unit nearby.
TEST_F(SymbolsWithDebugInfo, CodeOutsideEveryUnitHasNoObject) {
  Symbol entry = symbol_at(at(reinterpret_cast<const void*>(&_start), 1));
  EXPECT_EQ(entry.module, "test_core_error");
  EXPECT_EQ(entry.routine, "_start");
  EXPECT_EQ(entry.object, "");
  EXPECT_EQ(entry.line, 0);
  EXPECT_EQ(entry.offset, 1u);
}

TEST_F(SymbolsWithDebugInfo, RoutineNameIsCutToTheBuffer) {
  char name[ERROR_TRACE_NAME_SIZE];
  ASSERT_EQ(ERROR_routine_name(reinterpret_cast<const void*>(&trace_test_marker), name), 0);
  EXPECT_STREQ(name, "trace_test_marker");
  ASSERT_EQ(ERROR_special_routine_name(reinterpret_cast<const void*>(&trace_test_marker), name, 6), 0);
  EXPECT_STREQ(name, "trace");
}

TEST(Symbols, DynamicSymbolsOnlyWithoutDebugInfo) {
  struct DynamicSymbolsOnly {
    DynamicSymbolsOnly() { ERROR__use_debug_info(false); }
    ~DynamicSymbolsOnly() { ERROR__use_debug_info(true); }
  } only_dynamic_symbols;
  char name[ERROR_TRACE_NAME_SIZE];
  auto library_routine = reinterpret_cast<const void*>(&getpid);
  EXPECT_EQ(ERROR_routine_name(library_routine, name), 0);
  EXPECT_NE(std::string(name).find("getpid"), std::string::npos) << name;
  Symbol past_start = symbol_at(at(library_routine, 1));
  EXPECT_EQ(past_start.offset, 1u);
  EXPECT_EQ(past_start.object, "");
  EXPECT_EQ(past_start.line, 0);
  // The test program exports nothing, so its own routines have no name here.
  EXPECT_EQ(ERROR_routine_name(reinterpret_cast<const void*>(&trace_test_marker), name), 1);
  EXPECT_STREQ(name, "");
}

TEST(Symbols, AddressesWithoutName) {
  int on_the_stack = 0;
  void* on_the_heap = std::malloc(16);
  const ERROR_module_node* program = GetModuleForPC(reinterpret_cast<void*>(&trace_test_marker));
  ASSERT_NE(program, nullptr);
  const void* header = reinterpret_cast<const void*>(program->start);  // in the image, in no routine

  for (const void* address :
       {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(1),
        static_cast<const void*>(&on_the_stack), static_cast<const void*>(on_the_heap), header}) {
    char name[ERROR_TRACE_NAME_SIZE] = "#";
    EXPECT_EQ(ERROR_routine_name(address, name), 1) << address;
    EXPECT_STREQ(name, "");
  }
  Symbol outside = symbol_at(&on_the_stack);
  EXPECT_EQ(outside.module + outside.object + outside.routine, "");
  EXPECT_EQ(outside.line, 0);
  EXPECT_EQ(outside.offset, 0u);

  Symbol unnamed = symbol_at(header);
  EXPECT_EQ(unnamed.module, "test_core_error");
  EXPECT_EQ(unnamed.routine, "");
  std::free(on_the_heap);
}

}  // namespace
