// A seeded generator of one program of declarations and assignments, written either as a
// VELT source or as the same program in Lua, for timing the compiler against a peer.
//
// The program has exactly `lines` lines (at least 3): a comment, the declarations of its
// NUMBER and STRING variables, then assignments of arithmetic expressions over the numbers
// (variables and constants with + - * / ** and parentheses) and of literals and
// concatenations to the strings. Every line fits in 80 columns in both languages, every
// divisor is a non-zero constant or a variable, and the same seed gives the same program.
// Header-only: each benchmark program is one source file.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace assignment_source {

enum class language { velt, lua };

inline constexpr std::size_t LINE_COLUMNS = 80;
inline constexpr int NAMES_PER_LINE = 6;
inline constexpr int STRING_LENGTH = 40;

class generator {
 public:
  generator(int lines, unsigned seed)
      : random_(seed),
        numbers_(clamp(lines / 10, 4, 300)),
        strings_(clamp(lines / 50, 2, 40)),
        lines_(lines < 3 ? 3 : lines) {}

  void write(std::ostream& out, language lang) {
    const bool velt = lang == language::velt;
    out << (velt ? "$$" : "--") << " generated: " << lines_ << " lines of declarations and assignments\n";
    int written = 1;
    written += declare(out, velt, "N", numbers_, velt ? "NUMBER/" : nullptr, "0");
    written += declare(out, velt, "S", strings_, velt ? "STRING/" : nullptr, "''");
    for (; written < lines_; ++written) {
      const line_pair line = assignment();
      out << (velt ? line.velt : line.lua) << '\n';
    }
  }

 private:
  struct line_pair {
    std::string velt;
    std::string lua;
    bool constant = false;  // a lone constant
  };

  static int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
  }

  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  // Names of one kind, NAMES_PER_LINE to a line. VELT declares them (NUMBER/N1, N2 ...);
  // Lua gives each its initial value (N1, N2 ... = 0, 0 ...). Returns the lines written.
  int declare(std::ostream& out, bool velt, const char* prefix, int count, const char* keyword,
              const char* initial) {
    int lines = 0;
    for (int first = 1; first <= count; first += NAMES_PER_LINE, ++lines) {
      const int last = first + NAMES_PER_LINE - 1 < count ? first + NAMES_PER_LINE - 1 : count;
      std::string names, values;
      for (int i = first; i <= last; ++i) {
        const char* separator = i == first ? "" : ", ";
        names += separator + std::string(prefix) + std::to_string(i);
        if (velt && prefix[0] == 'S') names += "(" + std::to_string(STRING_LENGTH) + ")";
        values += separator + std::string(initial);
      }
      out << (velt ? std::string(keyword) + names : names + " = " + values) << '\n';
    }
    return lines;
  }

  std::string number_name() { return "N" + std::to_string(1 + pick(numbers_)); }
  std::string string_name() { return "S" + std::to_string(1 + pick(strings_)); }

  // A constant: a small integer, or one with a decimal fraction.
  std::string constant() {
    const int whole = 1 + pick(99);
    return pick(3) == 0 ? std::to_string(whole) + "." + std::to_string(1 + pick(9))
                        : std::to_string(whole);
  }

  line_pair operand() {
    if (pick(2) == 0) {
      const std::string name = number_name();
      return {name, name};
    }
    const std::string value = constant();
    return {value, value, true};
  }

  // An expression of `operands` operands; parentheses group a sub-expression now and then.
  // No operator joins two constants, so nothing is folded into a value out of range.
  line_pair expression(int operands) {
    if (operands <= 1) return operand();
    const int left = 1 + pick(operands - 1);
    line_pair a = expression(left);
    line_pair b = expression(operands - left);
    if (a.constant && b.constant) {
      const std::string name = number_name();
      b = {name, name};
    }
    static const char* const velt_operators[] = {" + ", " - ", " * ", " / ", " ** "};
    static const char* const lua_operators[] = {" + ", " - ", " * ", " / ", " ^ "};
    constexpr int POWER = 4;
    int op = pick(POWER + 1);
    if (op == POWER) {
      // Only a variable raised to a small integer: values and precedence stay plain.
      if (left == 1 && operands - left == 1 && !a.constant) {
        const std::string exponent = std::to_string(2 + pick(2));
        b = {exponent, exponent, true};
      } else {
        op = pick(POWER);
      }
    }
    line_pair result{a.velt + velt_operators[op] + b.velt, a.lua + lua_operators[op] + b.lua};
    if (pick(4) == 0) result = {"(" + result.velt + ")", "(" + result.lua + ")"};
    return result;
  }

  line_pair string_assignment() {
    const std::string target = string_name() + " = ";
    const std::string literal = "'TEXT" + std::to_string(pick(1000)) + "'";
    if (pick(2) == 0) return {target + literal, target + literal};
    const std::string source = string_name();
    return {target + source + " + " + literal, target + source + " .. " + literal};
  }

  // One assignment line; an expression too wide for 80 columns in either language is drawn
  // again with fewer operands.
  line_pair assignment() {
    if (pick(8) == 0) return string_assignment();
    const std::string target = number_name() + " = ";
    for (int operands = 2 + pick(5);; operands = operands > 1 ? operands - 1 : 1) {
      const line_pair value = expression(operands);
      line_pair line{target + value.velt, target + value.lua};
      if (line.velt.size() <= LINE_COLUMNS && line.lua.size() <= LINE_COLUMNS) return line;
    }
  }

  std::mt19937 random_;
  int numbers_;
  int strings_;
  int lines_;
};

}  // namespace assignment_source

inline void write_velt_assignments(std::ostream& out, int lines, unsigned seed) {
  assignment_source::generator(lines, seed).write(out, assignment_source::language::velt);
}

inline void write_lua_assignments(std::ostream& out, int lines, unsigned seed) {
  assignment_source::generator(lines, seed).write(out, assignment_source::language::lua);
}
