// Fixture of the storage-manager tests: a fresh block storage manager and storage
// manager for every test, with an error handler that records instead of raising.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mem/bsm.h"
#include "core/mem/mem_layout.h"
#include "core/mem/sm.h"

struct recorded_error {
  int32_t number;
  const void* address;
  int32_t value;
};

inline std::vector<recorded_error>& recorded_errors() {
  static std::vector<recorded_error> errors;
  return errors;
}

inline void record_error(int32_t number, const void* address, int32_t value) {
  recorded_errors().push_back({number, address, value});
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SM__reset_module();
    recorded_errors().clear();
    ASSERT_TRUE(SM_init(record_error));
  }
  void TearDown() override { SM__reset_module(); }

  // The numbers reported since the last call, which forgets them.
  static std::vector<int32_t> take_errors() {
    std::vector<int32_t> numbers;
    for (const recorded_error& e : recorded_errors()) numbers.push_back(e.number);
    recorded_errors().clear();
    return numbers;
  }
  static recorded_error last_error() {
    return recorded_errors().empty() ? recorded_error{0, nullptr, 0} : recorded_errors().back();
  }
  static int32_t size_word(const void* p) { return SM__size_word(p); }
  static int32_t trailer(const void* p) {
    const int32_t word = SM__size_word(p);
    const int64_t chunk = word < 0 ? SM_chunk_size(-int64_t{word}) : word + SM_TAG_OVERHEAD;
    return SM__get_word(static_cast<const char*>(p) + chunk - SM_TAG_OVERHEAD);
  }
  static SM_area& area(int32_t id) {
    int32_t record_size = 0;
    SM__free_link* heads = nullptr;
    int32_t heads_size = 0;
    return *SM__ask_area_internal_data(id, &record_size, &heads, &heads_size);
  }
  // Number of chunks on free list k of an area.
  static int32_t list_length(int32_t id, int32_t k) {
    const SM__free_link* head = &area(id).heads[k];
    int32_t n = 0;
    for (auto* l = static_cast<const SM__free_link*>(SM__get_pointer(&head->next)); l != head;
         l = static_cast<const SM__free_link*>(SM__get_pointer(&l->next))) {
      ++n;
    }
    return n;
  }
  static BSM_pool_statistics pool_of_area(int32_t id) {
    BSM_pool_statistics s{};
    BSM_ask_pool_statistics(SM_ask_bsm_pool(id), &s);
    return s;
  }
};

// What a report routine of fprintf's shape writes, as one string.
template <typename Report>
std::string captured_report(Report report) {
  char* text = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&text, &length);
  report(stream);
  std::fclose(stream);
  std::string written(text, length);
  std::free(text);
  return written;
}

// Sets an environment variable for the life of the object.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~scoped_env() { unsetenv(name_); }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
};
