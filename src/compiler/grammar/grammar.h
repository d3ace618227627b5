// Grammar interpreter: runs the grammar program of a definitions entry (a statement
// keyword or built-in function) against the operands of its call on the pass-3 operand
// stack, and emits the call: the entry's code followed by the words the grammar collected.
//
// Grammars live in the definitions file (slot COMPILER_DEFINITIONS_SLOT) at (block, word)
// positions: a word count t and t jump-table words, then a word count p and p items. The
// main grammar of a call is held in program slots 1..100 and jump slots 1..20, a sub-grammar
// (found through the grammar directory) in slots 101..200 and 21..40.
#pragma once

#include <cstdint>

inline constexpr int32_t GRAMMAR_DIRECTORY_WORDS = 200;  // 100 (block, word) pairs
inline constexpr int32_t GRAMMAR_REGISTER_COUNT = 15;

// The current instruction is the call: op1 the definitions entry, op2 the number of operand
// pairs that belong to it. status: 0 the call was emitted (or a statement handler
// succeeded), -1 after a reported error.
void codegen_call(int32_t* status);

// The grammar directory (GRAMMAR_DIRECTORY_WORDS words) that the start of pass 3 fills
// from the definitions file.
int32_t* grammar_directory();
// Forgets the grammars held, so the next call reads its grammar again.
void grammar_clear_cache();

// Tests: an empty directory and no grammar held.
void GRAMMAR__reset();
