// Decoder of routine names in the old C++ function-name encoding: a routine
// name, "__", an optional length-prefixed class name and the signature, e.g.
// bar__3FooFi for Foo::bar(int), __ct__3FooFv for Foo::Foo(void).
//
// Every text built on the way ends up in the result, so each is checked
// against the caller's buffer as it grows, and nesting is bounded: hostile
// names fail instead of running long or deep.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/trace_back.h"

namespace {

constexpr int kMaxNesting = 64;
constexpr std::size_t kMaxArguments = 64;
constexpr std::size_t kArgumentSlotSize = 400;  // an argument's text stays below this
constexpr int kMaxClassNameLength = 127;

struct Operator {
  std::string_view code;
  std::string_view text;
};

// In the order of the original table; the codes are tried longest first.
constexpr Operator kOperators[] = {
    {"__nw", "new"}, {"__dl", "delete"}, {"__dt", "~"},         {"__ct", "constructor"}, {"__rf", "->"},
    {"__as", "="},   {"__eq", "=="},     {"__ne", "!="},        {"__or", "|"},           {"__er", "^"},
    {"__oo", "||"},  {"__aa", "&&"},     {"__lt", "<"},         {"__le", "<="},          {"__gt", ">"},
    {"__ge", ">="},  {"__rs", ">>"},     {"__ls", "<<"},        {"__ad", "&"},           {"__pl", "+"},
    {"__mi", "-"},   {"__ml", "*"},      {"__dv", "/"},         {"__md", "%"},           {"__apl", "+="},
    {"__ami", "-="}, {"__amu", "*="},    {"__adv", "/="},       {"__amd", "%="},         {"__aad", "&="},
    {"__aor", "|="}, {"__aer", "^="},    {"__als", "<<="},      {"__ars", ">>="},        {"__nt", "!"},
    {"__cm", ","},   {"__rm", "->*"},    {"__pp", "++"},        {"__mm", "--"},          {"__vc", "[]"},
    {"__cl", "()"},  {"__op", "cast"},   {"__vtbl", "virtual"},
};

const char* basic_type(char code) {
  switch (code) {
    case 'c': return "char";
    case 's': return "short";
    case 'i': return "int";
    case 'l': return "long";
    case 'f': return "float";
    case 'd': return "double ";
    case 'r': return "long double";
    case 'v': return "void";
    case 'e': return "...";
    default: return nullptr;
  }
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Shared by the decoders of one name and of the template arguments inside it.
struct Budget {
  std::size_t limit;  // longest text that fits the caller's buffer
  int count = 0;      // members and nested argument lists
  int nesting = 0;
};

// Gives text to out when it fits the caller's buffer.
bool keep(std::string& out, std::string text, const Budget& budget) {
  if (text.size() > budget.limit) return false;
  out = std::move(text);
  return true;
}

class Decoder {
 public:
  Decoder(std::string_view text, Budget& budget) : text_(text), budget_(budget) {}

  bool at_end() const { return position_ == text_.size(); }
  std::size_t position() const { return position_; }
  bool next_is_digit() const { return !at_end() && is_digit(text_[position_]); }

  // A length of one to three digits below 128, then that many characters;
  // "name__pt__N_args" inside them is a template instance, name<args>.
  bool class_name(std::string& out) {
    int length = 0;
    if (!number(3, length) || length == 0 || length > kMaxClassNameLength ||
        static_cast<std::size_t>(length) > text_.size() - position_) {
      return false;
    }
    std::string_view name = text_.substr(position_, static_cast<std::size_t>(length));
    position_ += static_cast<std::size_t>(length);
    std::size_t marker = name.find("__pt__");
    if (marker == std::string_view::npos) return keep(out, std::string(name), budget_);

    Decoder instance(name.substr(marker + 6), budget_);
    int arguments_length = 0;
    if (!instance.number(3, arguments_length) ||
        static_cast<std::size_t>(arguments_length) != name.size() - marker - 6 - instance.position() ||
        !instance.take('_')) {
      return false;
    }
    std::string arguments;
    return instance.argument_list(arguments, false) &&
           keep(out, std::string(name.substr(0, marker)) + "<" + arguments + ">", budget_);
  }

  // "F" and the argument types up to the end of the text: "(int,char)".
  bool signature(std::string& out) {
    std::string arguments;
    return take('F') && argument_list(arguments, false) && keep(out, "(" + arguments + ")", budget_);
  }

  bool type(std::string& out) { return declared_type(out, std::string(), false); }

  bool take(char code) {
    if (at_end() || text_[position_] != code) return false;
    ++position_;
    return true;
  }

 private:
  // Goes on with the type inside a declarator grown by one step.
  bool inside(std::string& out, const std::string& declarator, bool member) {
    return declarator.size() <= budget_.limit && declared_type(out, declarator, member);
  }

  // Up to max_digits digits, at least one; more digits fail.
  bool number(int max_digits, int& value) {
    int digits = 0;
    value = 0;
    while (next_is_digit()) {
      if (++digits > max_digits) return false;
      value = value * 10 + (text_[position_++] - '0');
    }
    return digits > 0;
  }

  // Types until the end of the text or, nested, until the '_' that closes
  // the list (left unread); T<n> repeats argument n, N<c><n> repeats it c times.
  bool argument_list(std::string& out, bool nested) {
    std::vector<std::string> slots;
    auto add = [&](const std::string& text) {
      if (slots.size() == kMaxArguments || text.size() >= kArgumentSlotSize) return false;
      slots.push_back(text);
      return true;
    };
    while (!at_end() && !(nested && text_[position_] == '_')) {
      std::string argument;
      char code = text_[position_];
      if (code == 'T' || code == 'N') {
        ++position_;
        int copies = code == 'N' ? digit() : 1;
        int index = digit();
        if (copies < 0 || index < 1 || static_cast<std::size_t>(index) > slots.size()) return false;
        argument = slots[static_cast<std::size_t>(index) - 1];
        for (int i = 0; i < copies; ++i) {
          if (!add(argument)) return false;
        }
        continue;
      }
      if (!type(argument) || !add(argument)) return false;
    }
    std::string joined;
    for (const std::string& slot : slots) {
      if (!joined.empty()) joined += ',';
      joined += slot;
      if (joined.size() > budget_.limit) return false;
    }
    out = std::move(joined);
    return true;
  }

  // One digit, or -1.
  int digit() { return next_is_digit() ? text_[position_++] - '0' : -1; }

  // A type whose declarator (the pointers, arrays and functions around the
  // name, built from the outside in) is already known; member is set inside
  // a pointer to member, which puts a blank before the declarator.
  bool declared_type(std::string& out, const std::string& declarator, bool member) {
    struct Nesting {
      int& depth;
      explicit Nesting(int& d) : depth(++d) {}
      ~Nesting() { --depth; }
    } nesting(budget_.nesting);
    if (nesting.depth > kMaxNesting) return false;

    std::string prefix;
    bool is_const = false;
    bool is_volatile = false;
    bool has_sign = false;
    while (!at_end()) {
      char code = text_[position_++];
      switch (code) {
        case 'U':
          prefix += "unsigned ";
          has_sign = true;
          continue;
        case 'S':
          prefix += "signed ";
          has_sign = true;
          continue;
        case 'C':
          prefix += "const ";
          is_const = true;
          continue;
        case 'V':
          prefix += "volatile ";
          is_volatile = true;
          continue;
        case 'P':
        case 'R': {
          if (has_sign) return false;
          std::string inner = std::string(code == 'P' ? "*" : "&") + (is_const ? " const" : "") +
                              (is_volatile ? " volatile" : "") + declarator;
          return inside(out, inner, member);
        }
        case 'M': {
          std::string class_text;
          if (!prefix.empty() || !class_name(class_text)) return false;
          std::string inner = class_text + "::*" + declarator;
          return inside(out, inner, true);
        }
        case 'A': {
          int size = 0;
          if (!prefix.empty() || !number(9, size) || !take('_')) return false;
          std::string inner = declarator + "[" + std::to_string(size) + "]";
          return inside(out, inner, member);
        }
        case 'F': {
          std::string arguments;
          if (!prefix.empty() || !argument_list(arguments, true) || !take('_')) return false;
          ++budget_.count;
          std::string inner = (member ? " (" : "(") + declarator + ")(" + arguments + ")";
          return inside(out, inner, false);
        }
        default: {
          std::string base;
          if (is_digit(code)) {
            --position_;
            if (!class_name(base)) return false;
          } else if (const char* text = basic_type(code)) {
            base = text;
          } else {
            return false;
          }
          return keep(out, prefix + base + (member ? " " : "") + declarator, budget_);
        }
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  Budget& budget_;
};

enum class Routine_kind { plain, constructor, destructor };

// rest is an optional class name and the signature; the routine is named
// by text, or by the class for a constructor or destructor.
bool decode_member_or_function(Routine_kind kind, const std::string& text, std::string_view rest,
                               Budget& budget, std::string& out) {
  Decoder decoder(rest, budget);
  std::string class_text;
  if (decoder.next_is_digit()) {
    if (!decoder.class_name(class_text)) return false;
    ++budget.count;
  }
  std::string arguments;
  if (!decoder.signature(arguments)) return false;
  std::string routine = text;
  if (kind != Routine_kind::plain) {
    if (class_text.empty()) return false;
    routine = (kind == Routine_kind::destructor ? "~" : "") + class_text;
  }
  return keep(out, class_text.empty() ? routine + arguments : class_text + "::" + routine + arguments,
              budget);
}

// "__vtbl__" followed by class names (joined by "__") and a signature.
bool decode_virtual_table(std::string_view rest, Budget& budget, std::string& out) {
  Decoder decoder(rest, budget);
  std::string result = "virtual table ";
  do {
    std::string class_text;
    if (!decoder.class_name(class_text)) return false;
    result += class_text + " ";
  } while (rest.substr(decoder.position(), 2) == "__" && decoder.take('_') && decoder.take('_'));
  // A bare virtual table, without a signature, is not decoded.
  std::string arguments;
  if (decoder.at_end() || !decoder.signature(arguments)) return false;
  return keep(out, result + arguments, budget);
}

// An operator code at the start of name, followed by "__" (a conversion's
// code by its target type first); rest receives the text after the "__".
bool match_operator(const Operator& op, std::string_view name, Budget& budget, std::string& routine,
                    std::string_view& rest) {
  if (name.substr(0, op.code.size()) != op.code) return false;
  std::string_view after = name.substr(op.code.size());
  if (op.code == "__op") {
    Decoder target(after, budget);
    std::string type_text;
    if (!target.type(type_text)) return false;
    routine = "operator " + type_text;
    after = after.substr(target.position());
  } else if (std::isalpha(static_cast<unsigned char>(op.text[0])) != 0) {
    routine = "operator " + std::string(op.text);
  } else {
    routine = "operator" + std::string(op.text);
  }
  if (after.substr(0, 2) != "__") return false;
  rest = after.substr(2);
  return true;
}

// matched tells whether name is an operator's at all.
bool decode_special(std::string_view name, Budget& budget, std::string& out, bool& matched) {
  matched = false;
  for (std::size_t length = 6; length >= 4; --length) {
    for (const Operator& op : kOperators) {
      std::string routine;
      std::string_view rest;
      if (op.code.size() != length || !match_operator(op, name, budget, routine, rest)) continue;
      matched = true;
      if (op.code == "__vtbl") return decode_virtual_table(rest, budget, out);
      Routine_kind kind = op.code == "__ct"   ? Routine_kind::constructor
                          : op.code == "__dt" ? Routine_kind::destructor
                                              : Routine_kind::plain;
      return decode_member_or_function(kind, routine, rest, budget, out);
    }
  }
  return false;
}

bool well_formed_signature(std::string_view text, std::size_t limit) {
  Budget trial{limit};
  Decoder decoder(text, trial);
  std::string arguments;
  return decoder.signature(arguments);
}

bool decode(std::string_view name, Budget& budget, std::string& out) {
  // The compiler's prefix: "_x..." and "___x..." lose their first underscore.
  if ((name.size() > 1 && name[0] == '_' && name[1] != '_') || name.substr(0, 3) == "___") {
    name.remove_prefix(1);
  }
  bool special = false;
  bool decoded = decode_special(name, budget, out, special);
  if (special) return decoded;

  // The routine name ends at the first "__" that a class name or a whole
  // signature follows.
  for (std::size_t split = name.find("__", 1); split != std::string_view::npos;
       split = name.find("__", split + 1)) {
    std::string_view rest = name.substr(split + 2);
    if ((!rest.empty() && is_digit(rest[0])) || well_formed_signature(rest, budget.limit)) {
      return decode_member_or_function(Routine_kind::plain, std::string(name.substr(0, split)), rest,
                                       budget, out);
    }
  }
  return false;
}

}  // namespace

bool ERROR_cxx_demangle(const char* name, char* readable, int* count, std::size_t size) {
  if (count != nullptr) *count = 0;
  if (size == 0) return false;
  readable[0] = '\0';
  if (name == nullptr) return false;
  Budget budget{size - 1};
  std::string text;
  if (!decode(name, budget, text)) return false;
  text.copy(readable, text.size());
  readable[text.size()] = '\0';
  if (count != nullptr) *count = budget.count;
  return true;
}
