// The parts of the language reference (docs/language.md) and of the definitions page
// (docs/definitions.md) that come from the definitions source and from the compiler's
// message table. A page marks each generated part:
//
//   <!-- BEGIN generated NAME -->
//   ...
//   <!-- END generated NAME -->
//
// and everything between the two lines is replaced by the part of that name.
#pragma once

#include <map>
#include <string>

#include "definitions_model.h"

namespace lang {

// "vocabulary": a table per section of the source (statements, functions, operators, EDA
// and GPA symbols) with each entry's syntax, result and description; "messages": every
// compile error number with its text and what else is to know of it; "codes": every record
// with its type, code and class; "items": the grammar items and result kinds.
std::map<std::string, std::string> reference_parts(const Definitions& definitions);

// The page with its generated parts replaced; false with the reason when a part it marks
// is unknown or a mark has no end.
bool fill_generated_parts(const std::string& page, const std::map<std::string, std::string>& parts,
                          std::string* filled, std::string* problem);

}  // namespace lang
