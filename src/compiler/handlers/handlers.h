// Statement handlers: the statements whose code a grammar program cannot express (DO, CALL,
// RETURN, IFTHEN, ELSE, ENDIF, ELSEIF). They create generated labels, keep the DO and IFTHEN
// nesting across statements and build the module's table of called subprograms.
//
// A handler runs inside a call of the grammar interpreter: the call's operands are the op2
// pairs below the operand-stack top (op2 is word 3 of the current instruction).
#pragma once

#include <cstdint>

// Handler numbers of grammar item 15.
inline constexpr int32_t HANDLER_DO = 1;
inline constexpr int32_t HANDLER_CALL = 2;
inline constexpr int32_t HANDLER_RETURN = 3;
inline constexpr int32_t HANDLER_IFTHEN = 4;
inline constexpr int32_t HANDLER_ELSE = 5;
inline constexpr int32_t HANDLER_ENDIF = 6;
inline constexpr int32_t HANDLER_ELSEIF = 7;

// The definitions codes the handlers emit; the definitions file gives the same statements
// the same codes.
inline constexpr int32_t HANDLER_CODE_RETURN = 181;
inline constexpr int32_t HANDLER_CODE_CALL = 197;
inline constexpr int32_t HANDLER_CODE_DO = 198;
inline constexpr int32_t HANDLER_CODE_IFTHEN = 499;
inline constexpr int32_t HANDLER_CODE_ELSE = 1024;
inline constexpr int32_t HANDLER_CODE_ENDIF = 1025;
inline constexpr int32_t HANDLER_CODE_ELSEIF = 1026;

inline constexpr int32_t DO_DEPTH_MAXIMUM = 5;
inline constexpr int32_t IFTHEN_DEPTH_MAXIMUM = 32;
inline constexpr int32_t IFTHEN_COUNT_MAXIMUM = 1000;
inline constexpr int32_t CALL_ARGUMENT_MAXIMUM = 25;

// Runs handler 1..7 with the registers R1..R15 (registers[0] is R1). status: 0 done, -1
// after a reported error.
void statement_handler_run(int32_t handler, const int32_t* registers, int32_t* status);

// At the end of a statement that defined a label: closes the DO loops, innermost first,
// that end at that label.
void do_loop_close(int32_t label_symbol);

// Enters a call-table entry ([L, name words, n, n (code, size) pairs], `count` words) or
// checks it against the entry of the same name. number: the entry number; status 1 added
// or matched, 2 after a reported error.
void call_table_enter(const int32_t* entry, int32_t count, int32_t* number, int32_t* status);

// DO and IFTHEN nesting and the IFTHEN count, reset when pass 3 starts.
int32_t do_depth();
// Terminating label (symbol number) of open loop `level` (1 outermost .. do_depth()), else 0;
// for the checks at the end of the program.
int32_t do_terminating_label(int32_t level);
int32_t ifthen_depth();
void handlers_reset();
