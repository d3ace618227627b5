// Reading the definitions source: one statement a line, "#" begins a comment.
//
//   keyword NAME TYPE CODE [CLASS]          a record without grammar (class 1 unless given)
//   entry NAME TYPE CODE [CLASS]            a record with a grammar: items up to "end"
//   eda NAME CODE                           an EDA symbol (type 4, class 4): items up to "end"
//   gpa NAME CODE ACCESS KIND [COUNT]       a GPA symbol (type 32, class 4)
//   record NAME TYPE CODE CLASS DIM2 DIM3   a record exactly as given
//   sub K                                   sub-grammar K of the directory: items up to "end"
//   header WORD3 WORD4                      the header's last two words (0 unless given)
//   directory BLOCK WORD SKIPPED            where the directory is (else after the records)
//   data BLOCK WORD: WORDS                  words that nothing else holds
//   length WORDS                            the file's length (else its last grammar's end)
//
// Inside a grammar: "at BLOCK WORD" gives its place, "NAME:" defines a label before the
// next item, "table L1 L2 ..." gives the jump table's order, "raw WORD" is a word as it
// stands, every other line is one item: its mnemonic and arguments (grammar_items.h). "#=" lines
// name the reference section of the entries that follow,
// "#|" lines describe the entry that follows.
#pragma once

#include <istream>
#include <vector>

#include "definitions_model.h"

namespace lang {

// The longest line a source may have; a longer one is refused with its line number.
inline constexpr size_t SOURCE_LINE_MAXIMUM = 1000;

// Parses the whole source; false when a line is bad (each told in `problems`, with its
// line number).
bool parse_definitions(std::istream& source, Definitions* definitions, std::vector<Problem>* problems);

// The GPA access and kind names of the source.
std::string_view gpa_access_name(int32_t access);
std::string_view gpa_kind_name(int32_t kind);

}  // namespace lang
