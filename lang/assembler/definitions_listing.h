// Definitions back as source text: what the assembler reads to make the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions_model.h"

namespace lang {

// canonical: positions left to the assembler; as_read: the directory's and every grammar's
// position, the words between and the file's length as the definitions give them.
enum class ListedLayout { canonical, as_read };
std::string list_definitions(const Definitions& definitions,
                             ListedLayout layout = ListedLayout::canonical);

// The listing of a file read back (`read` is its disassembly) that assembles into the same
// words: the canonical form when that does, else the form as read with the file's other
// words as data lines. exact: whether the listing gives the file back.
std::string list_file(const std::vector<int32_t>& words, const Definitions& read, bool* exact);

}  // namespace lang
