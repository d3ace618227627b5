// Generated programs for the statement benchmarks: a VELT main program of about `lines`
// lines that uses every kind of statement (DO loops, IFTHEN blocks, logical IFs, CALLs of
// the sub-program PART, numeric, string and vector functions, assignments), and the same
// program in Lua 5.4 for a luac5.4 peer. Both are the same for the same seed on every host.
//
// The VELT program compiles with 0 errors. It calls PART with a number and a 3-element
// array, so a link needs a sub-program PART declared "PROC/X, V" with "NUMBER/X, V(3)".
// Its loops and blocks stay within the compiler's 1000 labels and 1000 IFTHEN blocks at
// any size: they are spread over the program, and straight-line statements fill the rest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace statement_source_detail {

// Labels a construct uses: its own, the loop's two and the block's three (one ELSEIF).
constexpr int kLabelsPerConstruct = 6;
constexpr int kConstructMaximum = 900 / kLabelsPerConstruct;
constexpr int kConstructLines = 10;  // DO, IFTHEN block of 7 lines, label, and a margin

// The straight-line statements, as VELT and as Lua, with the variables a, b, c (numbers),
// s, t (strings), v, w (3-element vectors); `k` is a small constant.
struct Statement {
  std::string velt;
  std::string lua;
};

inline Statement straight_statement(std::mt19937& random) {
  static const char* const names[] = {"A", "B", "C"};
  static const char* const lower[] = {"a", "b", "c"};
  const unsigned pick = random() % 8;
  const unsigned x = random() % 3;
  const unsigned y = random() % 3;
  const unsigned z = random() % 3;
  const std::string k = std::to_string(random() % 9 + 1);
  const std::string X = names[x], Y = names[y], Z = names[z];
  const std::string lx = lower[x], ly = lower[y], lz = lower[z];
  switch (pick) {
    case 0: return {X + " = " + Y + " + " + Z + " * " + k, lx + " = " + ly + " + " + lz + " * " + k};
    case 1:
      return {X + " = (SIN/" + Y + ") + (COS/" + Z + ") * " + k,
              lx + " = math.sin(" + ly + ") + math.cos(" + lz + ") * " + k};
    case 2:
      return {X + " = SQRT/(ABS/" + Y + ") + (MAX/" + Y + ", " + Z + ", " + k + ")",
              // SQRT's argument runs to the end of the line: the root of the whole sum.
              lx + " = math.sqrt(math.abs(" + ly + ") + math.max(" + ly + ", " + lz + ", " + k + "))"};
    case 3: return {"S = SUBSTR/T, 1, " + k, "s = string.sub(t, 1, " + k + ")"};
    case 4: return {"T = (STR/" + X + ") + 'AB'", "t = tostring(" + lx + ") .. 'AB'"};
    case 5:
      return {"V = POINT/" + X + ", " + Y + ", " + k, "v = point(" + lx + ", " + ly + ", " + k + ")"};
    case 6: return {"CALL/'PART', " + X + ", V", "part(" + lx + ", v)"};
    default:
      return {"IF/" + X + " > " + Y + ", " + Z + " = " + X + " - " + Y,
              "if " + lx + " > " + ly + " then " + lz + " = " + lx + " - " + ly + " end"};
  }
}

// Writes `lines` lines of a program: straight-line statements with a DO loop holding an
// IFTHEN block every so often.
template <typename Emit>
void write_program(int lines, unsigned seed, Emit emit) {
  std::mt19937 random(seed);
  const int constructs = std::clamp(lines / 40, 0, kConstructMaximum);
  const int period = constructs > 0 ? lines / constructs : lines + 1;
  int written = 0;
  int label = 0;
  int next_construct = 0;
  while (written < lines) {
    const bool construct =
        label < constructs && written >= next_construct && lines - written > kConstructLines;
    if (!construct) {
      emit(straight_statement(random));
      ++written;
      continue;
    }
    ++label;
    next_construct += period;
    const std::string name = "L" + std::to_string(label);
    emit({"DO/" + name + ":, I, 1, 10", "for i = 1, 10 do"});
    emit(straight_statement(random));
    emit({"W = CROSS/V, W", "w = cross(v, w)"});
    emit({"IFTHEN/A > B AND NOT (C < 0)", "if a > b and not (c < 0) then"});
    emit({"A = A - B", "a = a - b"});
    emit({"ELSEIF/A == B OR C <> 0", "elseif a == b or c ~= 0 then"});
    emit({"A = 0", "a = 0"});
    emit({"ELSE", "else"});
    emit({"B = B + I", "b = b + i"});
    emit({"ENDIF", "end"});
    emit({name + ":", "end"});
    written += 11;
  }
}

}  // namespace statement_source_detail

inline void write_velt_statements(std::ostream& out, int lines, unsigned seed) {
  out << "$$ A generated VELT main program (seed " << seed << ").\n";
  out << "NUMBER/A, B, C, I, V(3), W(3)\nSTRING/S(20), T(20)\n";
  out << "DATA/A, 1, B, 2, C, 3, T, 'GENERATED'\n";
  statement_source_detail::write_program(lines - 4, seed,
                                         [&out](const statement_source_detail::Statement& s) {
                                           out << s.velt << "\n";
                                         });
}

inline void write_lua_statements(std::ostream& out, int lines, unsigned seed) {
  out << "-- A generated Lua program (seed " << seed << "), the peer of the VELT one.\n";
  out << "local a, b, c, i, v, w, s, t = 1, 2, 3, 0, {0, 0, 0}, {0, 0, 0}, '', 'GENERATED'\n";
  out << "local function point(x, y, z) return {x, y, z} end\n";
  out << "local function cross(p, q) return {p[2] * q[3] - p[3] * q[2], p[3] * q[1] - p[1] * q[3], "
         "p[1] * q[2] - p[2] * q[1]} end\n";
  out << "local function part(x, p) return x + p[1] end\n";
  statement_source_detail::write_program(lines - 5, seed,
                                         [&out](const statement_source_detail::Statement& s) {
                                           out << s.lua << "\n";
                                         });
}
