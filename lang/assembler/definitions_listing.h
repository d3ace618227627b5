// Definitions back as source text: what the assembler reads to make the same file.
#pragma once

#include <string>

#include "definitions_model.h"

namespace lang {

std::string list_definitions(const Definitions& definitions);

}  // namespace lang
