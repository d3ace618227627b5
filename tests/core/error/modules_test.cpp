// The module list: the program's own image first, library routines in their
// libraries, addresses outside every image, and modules loaded later.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "core/error/trace_back.h"

namespace {

// The link names the running executable. readlink adds no terminator, so the string is built from
// the returned length; a failed call gives an empty string.
std::string own_path() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

struct Range {
  bool found;
  uintptr_t start;
  uintptr_t end;
  std::string path;
};

// The range and the path buffer start out zero and empty, so a number without a module yields
// defined values. The buffer must have ERROR_TRACE_NAME_SIZE characters.
Range range_of(int n) {
  Range range{};
  char path[ERROR_TRACE_NAME_SIZE] = "";
  range.found = ERROR_get_shared_library_range(n, &range.start, &range.end, path);
  range.path = path;
  return range;
}

// Its address serves as a sample of code inside the program's own image.
void listed_routine() {}

TEST(ModuleList, FirstNodeIsTheProgram) {
  Range first = range_of(1);
  ASSERT_TRUE(first.found);
  EXPECT_EQ(first.path, own_path());
  EXPECT_LT(first.start, first.end);
  // Numbers below 1 are taken as 1.
  for (int n : {0, -7}) {
    Range same = range_of(n);
    EXPECT_EQ(same.start, first.start);
    EXPECT_EQ(same.path, first.path);
  }
  const ERROR_module_node* node = GetModuleForPC(reinterpret_cast<void*>(&listed_routine));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->start, first.start);
  // This is the name of the test executable, so renaming the build target means changing it here.
  EXPECT_EQ(node->base_name, "test_core_error");

  // Node 1 is known to exist, so the count starts there and grows until the next number is not
  // found.
  int count = 1;
  while (range_of(count + 1).found) ++count;
  EXPECT_GE(count, 2);  // the C library at least
  EXPECT_FALSE(range_of(count + 1).found);
}

TEST(ModuleList, LibraryRoutineLiesInItsLibrary) {
  void* routine = reinterpret_cast<void*>(&getpid);
  Dl_info info{};
  ASSERT_NE(dladdr(routine, &info), 0);
  const ERROR_module_node* node = GetModuleForPC(routine);
  ASSERT_NE(node, nullptr);
  // dladdr gives the dynamic loader's own answer, a reference independent of the module list.
  EXPECT_EQ(node->path, info.dli_fname);
  EXPECT_EQ(node->base_name, node->path.substr(node->path.rfind('/') + 1));
}

// The samples cover both ends of the address space as well as mapped memory, stack and heap, that
// belongs to no module.
TEST(ModuleList, AddressesOutsideEveryImage) {
  int on_the_stack = 0;
  void* on_the_heap = std::malloc(16);
  for (const void* address :
       {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(1),
        static_cast<const void*>(&on_the_stack), static_cast<const void*>(on_the_heap),
        reinterpret_cast<const void*>(UINTPTR_MAX)}) {
    EXPECT_EQ(GetModuleForPC(address), nullptr) << address;
  }
  std::free(on_the_heap);
}

TEST(ModuleList, ModulesLoadedLaterAreAddedWhenNoted) {
  // Without this lookup the list might first be built after the library is loaded and contain it
  // anyway, proving nothing about the noting.
  ASSERT_NE(GetModuleForPC(reinterpret_cast<void*>(&listed_routine)), nullptr);  // list built
  void* handle = dlopen("libanl.so.1", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) GTEST_SKIP() << "no library to load";
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
  const void* inside = map->l_ld;  // its dynamic section lies in its image
  if (GetModuleForPC(inside) != nullptr) {
    dlclose(handle);
    GTEST_SKIP() << "the library was loaded already";
  }
  // A null handle is accepted and adds nothing, so the library stays unknown until its real handle
  // is noted.
  ERROR_note_module_loaded(nullptr);
  EXPECT_EQ(GetModuleForPC(inside), nullptr);
  ERROR_note_module_loaded(handle);
  const ERROR_module_node* node = GetModuleForPC(inside);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->base_name, "libanl.so.1");
  EXPECT_TRUE(ERROR_shared_library_unloaded());
  dlclose(handle);
}

}  // namespace
