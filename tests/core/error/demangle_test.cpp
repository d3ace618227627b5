// The decoder of the old routine-name encoding: a table of names and their
// readable forms, the names it refuses, and the bounds on hostile names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/error/trace_back.h"

namespace {

// Runs ERROR_cxx_demangle over names it must decode, names it must refuse and names built to
// exhaust it. The demangled helper gives the decoder a buffer with guard bytes behind it, so each
// call made through it also checks for writes past the end. A refused name must leave an empty
// text, provided the buffer has room for a terminator. Separate tests cover the limits on class
// names, the exact buffer size and the count the decoder reports.
struct Case {
  const char* name;
  const char* readable;  // null: not decoded
};

std::string demangled(const char* name, bool* decoded, std::size_t size = ERROR_DEMANGLE_SIZE) {
  // Eight marked bytes follow the part the decoder is told about. The first of them is checked
  // after the call, whether or not the name was decoded.
  std::string buffer(size + 8, '#');
  int count = -1;
  *decoded = ERROR_cxx_demangle(name, buffer.data(), &count, size);
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer for " << name;
  // Cuts the text at its terminator. This relies on the decoder ending the buffer even when it
  // refuses, so size must be at least 1 here.
  return buffer.substr(0, std::strlen(buffer.c_str()));
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A name is followed by "__", an optional class with its length in front, then F and the argument
// codes: bar__3FooFi is bar, Foo, int. T2 repeats argument 2, and N21 adds two more copies of
// argument 1. In 14Stack__pt__2_i, 14 counts the whole class name and 2 counts the "_i" that holds
// the template arguments. Refused names break such a rule: 3Fo is shorter than its length says,
// and FT1 refers to an argument that does not exist yet.
const Case kCases[] = {
    // Members and free routines.
    {"bar__3FooFi", "Foo::bar(int)"},
    {"foo__Fic", "foo(int,char)"},
    {"_foo__Fv", "foo(void)"},
    {"___foo__Fv", "__foo(void)"},
    {"__ct__3FooFv", "Foo::Foo(void)"},
    {"__dt__3FooFv", "Foo::~Foo(void)"},
    {"f__FUlScUsfdre", "f(unsigned long,signed char,unsigned short,float,double ,long double,...)"},
    {"a_b__c__Fi", "a_b__c(int)"},
    {"f___3FooFv", "Foo::f_(void)"},
    {"f__F", "f()"},
    // Pointers, references, const, arrays, functions and pointers to members.
    {"f__FPc", "f(char*)"},
    {"f__FPCc", "f(const char*)"},
    {"f__FCPc", "f(char* const)"},
    {"f__FPCPc", "f(char* const*)"},
    {"f__FRC3Foo", "f(const Foo&)"},
    {"f__FPPi", "f(int**)"},
    {"f__FA10_i", "f(int[10])"},
    {"f__FPFi_v", "f(void(*)(int))"},
    {"f__FPFPFv_i_v", "f(void(*)(int(*)(void)))"},
    {"f__FM3Fooi", "f(int Foo::*)"},
    {"f__FM3FooFi_v", "f(void (Foo::*)(int))"},
    // Repeated arguments.
    {"f__F3FooT1", "f(Foo,Foo)"},
    {"f__FiN21", "f(int,int,int)"},
    {"f__FicT2", "f(int,char,char)"},
    // Operators.
    {"__pl__3FooFRC3Foo", "Foo::operator+(const Foo&)"},
    {"__nw__FUi", "operator new(unsigned int)"},
    {"__dl__FPv", "operator delete(void*)"},
    {"__apl__3FooFi", "Foo::operator+=(int)"},
    {"__aa__3FooFi", "Foo::operator&&(int)"},
    {"__aad__3FooFi", "Foo::operator&=(int)"},
    {"__als__3FooFi", "Foo::operator<<=(int)"},
    {"__cm__3FooFi", "Foo::operator,(int)"},
    {"__rm__3FooFi", "Foo::operator->*(int)"},
    {"__cl__3FooFv", "Foo::operator()(void)"},
    {"__opPc__6StringFv", "String::operator char*(void)"},
    {"__opi__3FooFv", "Foo::operator int(void)"},
    // A code without "__" after it is an ordinary name.
    {"__plus__Fv", "__plus(void)"},
    {"__open__Fi", "__open(int)"},
    // Template instances.
    {"push__14Stack__pt__2_iFi", "Stack<int>::push(int)"},
    {"f__F13Map__pt__3_icT1", "f(Map<int,char>,Map<int,char>)"},
    // Virtual tables.
    {"__vtbl__3FooFv", "virtual table Foo (void)"},
    {"__vtbl__3Bar__3FooFv", "virtual table Bar Foo (void)"},
    // Not decoded.
    {"main", nullptr},
    {"foo__", nullptr},
    {"foo__x", nullptr},
    {"", nullptr},
    {"_", nullptr},
    {"__vtbl__3Foo", nullptr},
    {"__ct__Fv", nullptr},
    {"f__Fx", nullptr},
    {"f__FT1", nullptr},
    {"f__FiT2", nullptr},
    {"f__FiN2", nullptr},
    {"f__FPFi", nullptr},
    {"f__FA_i", nullptr},
    {"f__FUPc", nullptr},
    {"bar__3Fo", nullptr},
    {"bar__3Foo", nullptr},
    {"f__F12Foo__pt__2_x", nullptr},
    {"f__F12Foo__pt__9_i", nullptr},
};

TEST(Demangle, TableOfNames) {
  for (const Case& c : kCases) {
    bool decoded = false;
    std::string text = demangled(c.name, &decoded);
    if (c.readable == nullptr) {
      EXPECT_FALSE(decoded) << c.name << " gave " << text;
      // A refusal must also clear the text, so that a caller never shows half a name.
      EXPECT_EQ(text, "") << c.name;
    } else {
      EXPECT_TRUE(decoded) << c.name;
      EXPECT_EQ(text, c.readable) << c.name;
    }
  }
}

TEST(Demangle, ClassNameLengthBounds) {
  std::string name127(127, 'a');
  std::string name128(128, 'a');
  bool decoded = false;
  // 127 characters is the longest class name accepted. The result has 136 characters, so the
  // 1024-byte buffer makes sure that the refusal of 128 comes from the name and not from lack of
  // space.
  EXPECT_EQ(demangled(("f__127" + name127 + "Fv").c_str(), &decoded, 1024), name127 + "::f(void)");
  EXPECT_TRUE(decoded);
  demangled(("f__128" + name128 + "Fv").c_str(), &decoded, 1024);
  EXPECT_FALSE(decoded);
  // Numbers are bounded too: a length padded to four digits is refused, as is the ten-digit array
  // size below.
  demangled("f__0003FooFv", &decoded);
  EXPECT_FALSE(decoded);
  demangled("f__FA1000000000_i", &decoded);
  EXPECT_FALSE(decoded);
}

TEST(Demangle, ResultMustFitTheBuffer) {
  bool decoded = false;
  // "Foo::bar(int)" is 13 characters: it needs 14 bytes.
  EXPECT_EQ(demangled("bar__3FooFi", &decoded, 14), "Foo::bar(int)");
  EXPECT_TRUE(decoded);
  EXPECT_EQ(demangled("bar__3FooFi", &decoded, 13), "");
  EXPECT_FALSE(decoded);
  // One byte has room for the terminator alone, so the result is an empty string.
  EXPECT_EQ(demangled("bar__3FooFi", &decoded, 1), "");
  EXPECT_FALSE(decoded);

  // With size 0 not even a terminator may be written, so the single byte must keep its mark. The
  // null count shows that this output is optional.
  char untouched = '#';
  EXPECT_FALSE(ERROR_cxx_demangle("bar__3FooFi", &untouched, nullptr, 0));
  EXPECT_EQ(untouched, '#');
}

TEST(Demangle, HostileNamesFailQuickly) {
  bool decoded = false;
  // Each name aims at a different limit. 100000 pointer codes would nest as many levels deep, and
  // 50000 underscores offer a possible separator at almost each position. In the N91 case eight
  // repeats of nine add 72 arguments to the first one, from a very short name.
  const std::string cases[] = {
      "f__F" + std::string(100000, 'P') + "i",  // nesting
      "f__F" + std::string(65, 'i'),            // argument slots
      "f__F" + std::string(200, 'i'),           // output size
      "f__F3FooN91N91N91N91N91N91N91N91",       // repeats past the slots
      std::string(50000, '_') + "F",            // many candidate splits
      "f__F" + repeated("A1_", 20000) + "i",    // nested arrays
      "f__FPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFPFv_v",
  };
  for (const std::string& name : cases) {
    demangled(name.c_str(), &decoded);
    // The name is cut to 40 characters because some of these would flood the failure message.
    EXPECT_FALSE(decoded) << name.substr(0, 40);
  }
  // The temporary string lives until the end of the whole expression, so its buffer stays valid
  // during the call.
  EXPECT_FALSE(ERROR_cxx_demangle(nullptr, std::string(8, '#').data(), nullptr));
}

TEST(Demangle, CountRisesForMembersAndNestedLists) {
  char text[ERROR_DEMANGLE_SIZE];
  int plain = -1;
  int member = -1;
  int nested = -1;
  // The count is compared only after a successful decode, so a refusal stops the test.
  ASSERT_TRUE(ERROR_cxx_demangle("foo__Fi", text, &plain));
  ASSERT_TRUE(ERROR_cxx_demangle("bar__3FooFi", text, &member));
  ASSERT_TRUE(ERROR_cxx_demangle("bar__3FooFPFi_v", text, &nested));
  EXPECT_EQ(plain, 0);
  // For members and nested lists only the order is checked, not the exact values: a class raises
  // the count, and an argument list inside an argument raises it further.
  EXPECT_GT(member, plain);
  EXPECT_GT(nested, member);
}

}  // namespace
