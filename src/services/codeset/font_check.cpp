// The font-library check. The library starts with a directory block of 512 16-bit
// words: word 1 counts the fonts, entries of 10 words follow from word 11 up to word
// 140, each naming the 1024-byte block of one font by its first word (0: no entry).
// A font's block starts with its code; code 135 is an eight-bit font.
#include "services/codeset/font_check.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/error/error.h"
#include "core/text/text.h"
#include "services/files/cfi_files.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"

namespace {

constexpr int32_t DIRECTORY_WORDS = 512;
constexpr int32_t BLOCK_BYTES = 1024;
constexpr int32_t FIRST_ENTRY_WORD = 11;  // 1-based word numbers, as the library counts
constexpr int32_t ENTRY_END_WORD = 141;
constexpr int32_t ENTRY_WORDS = 10;
constexpr int32_t EIGHT_BIT_FONT_CODE = 135;

// The library opened for reading as a binary stream, or -1 after its log line.
int32_t open_library() {
  const char* name = ENV_translate_variable("KORA_10_FILE");
  int32_t channel = -1;
  if (name == nullptr) {
    lprintf("Error while translating KORA_10_FILE variable \n");
  } else {
    CMSG spec{};
    const int32_t read_access = 1;
    const int32_t no_type = 0;
    if (CMSG_convert_c_to_cmsg(name, &spec) == 0) fm1000_(&spec, &read_access, &no_type, &channel);
    if (channel < 0) lprintf("Error while opening Font File (File #10) \n");
  }
  if (channel < 0) lprintf("Error Could not find the 10.kof file \n");
  return channel;
}

// Block numbers of the directory's entries, in the order listed.
std::vector<int32_t> font_blocks(const int16_t (&directory)[DIRECTORY_WORDS]) {
  std::vector<int32_t> blocks;
  for (int32_t word = FIRST_ENTRY_WORD; word < ENTRY_END_WORD; word += ENTRY_WORDS) {
    const int16_t block = directory[word - 1];
    if (block != 0) blocks.push_back(block);
  }
  return blocks;
}

// Both to the system log and to standard output.
void report(const char* text) {
  lprintf("%s", text);
  std::fputs(text, stdout);
}

// The code of the font in block `block`, or false after a read failure. A block
// outside the file is a read failure too, never a read elsewhere.
bool read_font_code(int32_t channel, int32_t block, int32_t file_size, int16_t* code) {
  const int64_t offset = int64_t{block} * BLOCK_BYTES;
  if (block < 0 || offset + BLOCK_BYTES > file_size) return false;
  int32_t status = 0;
  const int32_t position = static_cast<int32_t>(offset);
  fm1311a_(&channel, &position, &status);
  if (status < 0) return false;
  int16_t words[DIRECTORY_WORDS];
  const int32_t count = DIRECTORY_WORDS;
  fm1107_(&channel, &count, words, &status);
  if (status < 0) return false;
  *code = words[0];
  return true;
}

void warn_unsupported(const char* code_page) {
  if (ENV_translate_variable("KORA_NO_CODESET_WARNING") != nullptr) return;
  const char* stars = "************************************** \n";
  char line[128];
  report(stars);
  std::snprintf(line, sizeof line, "Eight Bit Codeset %s not supported \n ", code_page);
  report(line);
  report("Contact Technical Support to get this codeset supported. \n ");
  report(stars);
}

void check_fonts(int32_t channel, int32_t codeset, const char* code_page) {
  int16_t directory[DIRECTORY_WORDS];
  const int32_t count = DIRECTORY_WORDS;
  int32_t status = 0;
  fm1107_(&channel, &count, directory, &status);
  if (status < 0) {
    lprintf("Error while reading font directory \n");
    return;
  }
  int32_t file_size = 0;
  const int32_t size_item = CFI_ITEM_SIZE;
  fm1440_(&channel, &size_item, &file_size, &status);

  const int32_t fonts = directory[0];
  const std::vector<int32_t> blocks = font_blocks(directory);
  if (static_cast<int32_t>(blocks.size()) < fonts) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "WARNING: Font library should have had %d fonts, but only %d were defined\n", fonts,
                  static_cast<int>(blocks.size()));
    report(line);
  }
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    int16_t code = 0;
    if (!read_font_code(channel, *block, file_size, &code)) {
      lprintf("Error while reading font directory \n");
      return;
    }
    if (code == EIGHT_BIT_FONT_CODE && codeset == -1) {
      warn_unsupported(code_page);
      return;
    }
  }
}

}  // namespace

void TEXT_cs_init_8bit() {
  char* code_page = nullptr;
  const int32_t codeset = TEXT_cs_get_codeset(&code_page);
  int32_t channel = open_library();
  if (channel < 0) return;
  check_fonts(channel, codeset, code_page != nullptr ? code_page : "");
  const int32_t keep = 0;
  int32_t status = 0;
  fm1400_(&channel, &keep, &status);
}
