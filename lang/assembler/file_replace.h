// Writing a file whole or not at all: the bytes go to a new file beside it (created
// exclusively, never through a link), which is renamed over it once written and closed.
#pragma once

#include <string>

namespace lang {

// false when the file could not be written; the old file, if any, is then as it was and
// nothing is left beside it.
bool replace_file(const std::string& path, const std::string& bytes);

}  // namespace lang
