// Small helpers of the file-layer tests: counted strings from and to std::string,
// and whole files written and read back.
#pragma once

#include <string>
#include <vector>

#include "core/cmsg/cmsg_record.h"

// A counted string holding text (its first L_SPEC characters).
CMSG make_spec(const std::string& text);
std::string text_of(const CMSG& spec);

void write_file(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names of a directory's entries, sorted.
std::vector<std::string> entries_of(const std::string& directory);
