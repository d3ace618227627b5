// Linking small compiled modules written byte by byte: a module builder that lays out
// the sections of the compiled-module format in little-endian words, and a fixture that
// links a program into a listing file and reads back the listing and the executable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "linker/link/link_program.h"
#include "linker/loader/link_state.h"
#include "support/listing_fixture.h"
#include "services/vfm/vfm.h"
#include "services/wf/wf.h"

using ArgumentPairs = std::vector<std::pair<int32_t, int32_t>>;

struct CallEntry {
  std::string name;
  ArgumentPairs arguments;
};

struct SymbolEntry {
  std::string name;
  int32_t type, dim1, dim2, dim3, address;
};

// The sections of one compiled module. records are the object records without the end
// record; program_size counts the module-number word.
struct ModuleSpec {
  int32_t revision = 6;
  int32_t flag = 0;
  int32_t program_size = 1;
  int32_t data_size = 0;
  ArgumentPairs arguments;
  std::vector<CallEntry> calls;
  std::vector<int32_t> labels;
  std::vector<int32_t> records;
  std::vector<SymbolEntry> symbols;
};

inline void put_word(std::string* bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>(bits >> (8 * i)));
}

inline int32_t word_at(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return static_cast<int32_t>(value);
}

// The words of a double, in file order.
inline std::pair<int32_t, int32_t> double_words(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return {static_cast<int32_t>(bits & 0xFFFFFFFFu), static_cast<int32_t>(bits >> 32)};
}

inline std::string module_bytes(const ModuleSpec& spec) {
  std::string bytes;
  bytes.push_back(static_cast<char>(spec.revision & 0xFF));
  bytes.push_back(static_cast<char>((spec.revision >> 8) & 0xFF));
  put_word(&bytes, spec.flag);
  put_word(&bytes, spec.program_size);
  put_word(&bytes, spec.data_size);
  put_word(&bytes, 7 * static_cast<int32_t>(spec.symbols.size()) + 1);
  put_word(&bytes, static_cast<int32_t>(spec.arguments.size()));
  for (const auto& [type, size] : spec.arguments) {
    put_word(&bytes, type);
    put_word(&bytes, size);
  }
  put_word(&bytes, static_cast<int32_t>(spec.calls.size()));
  for (const CallEntry& call : spec.calls) {
    const auto length = static_cast<int32_t>(call.name.size());
    put_word(&bytes, length);
    std::string field = call.name;
    field.resize(static_cast<size_t>(4 * ((length + 1) / 2)), ' ');
    bytes += field;
    put_word(&bytes, static_cast<int32_t>(call.arguments.size()));
    for (const auto& [type, size] : call.arguments) {
      put_word(&bytes, type);
      put_word(&bytes, size);
    }
  }
  put_word(&bytes, static_cast<int32_t>(spec.labels.size()));
  for (int32_t label : spec.labels) put_word(&bytes, label);
  for (int32_t word : spec.records) put_word(&bytes, word);
  put_word(&bytes, 10);
  put_word(&bytes, static_cast<int32_t>(spec.symbols.size()));
  for (const SymbolEntry& symbol : spec.symbols) {
    std::string name = symbol.name;
    name.resize(6, ' ');
    bytes += name;
    bytes += std::string(2, '\0');
    for (int32_t word : {symbol.type, symbol.dim1, symbol.dim2, symbol.dim3, symbol.address})
      put_word(&bytes, word);
  }
  return bytes;
}

class LinkTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    wf_start();
    LINK__reset_state();
    start_listing();
  }

  static void select_listing(int32_t kind, const std::string& file) {
    const CMSG name = make_spec(file);
    const int32_t mode = LIST_MODE_REPLACE;
    int32_t status = 0;
    list_device_select(&kind, &name, &mode, &status);
    ASSERT_EQ(status, 0);
  }

  static void start_listing() {
    select_listing(LIST_KIND_FILE, "link.lst");
    int32_t status = 0;
    list_device_open(&status);
  }

  void TearDown() override {
    wf_stop();
    vfmFreeAll();
    ListingTest::TearDown();
  }

  static void write_module(const std::string& path, const ModuleSpec& module) {
    write_file(path, module_bytes(module));
  }

  // Links the program; the result of vant_link_program.
  int32_t link(const std::string& name) {
    std::string field = name;
    field.resize(132, ' ');
    int32_t result = 99;
    vant_link_program(field.data(), &result, 132);
    return result;
  }

  // The listing so far; a new listing file starts.
  std::string listing() {
    list_device_close();
    select_listing(LIST_KIND_NONE, "");
    const std::string text = read_file("link.lst");
    start_listing();
    return text;
  }

  // The executable's bytes, empty when there is none.
  static std::string executable(const std::string& stem) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string file = entry.path().filename().string();
      if (file.size() == stem.size() + 4 && file.compare(0, stem.size() + 1, stem + ".") == 0 &&
          strcasecmp(file.c_str() + stem.size() + 1, "vex") == 0) {
        return read_file(file);
      }
    }
    return {};
  }

  // Image word k of an executable.
  static int32_t image_word(const std::string& vex, int32_t k) {
    return word_at(vex, 18 + 4 * size_t(k));
  }
};
