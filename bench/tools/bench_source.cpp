// Writes the generated programs that scripts/bench.sh times, in VELT or in Lua.
//
//   bench_source WORKLOAD LANGUAGE LINES SEED             one program to standard output
//   bench_source WORKLOAD LANGUAGE LINES SEED COUNT DIR   COUNT programs p0001 ... into DIR
//                                                         (seeds SEED, SEED + 1, ...) and,
//                                                         for VELT, the list file DIR/programs.lst
//
// WORKLOAD is "assignments" or "statements"; LANGUAGE is "velt" or "lua".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "assignment_source.h"
#include "statement_source.h"

namespace {

using writer = void (*)(std::ostream&, int, unsigned);

writer writer_of(const std::string& workload, const std::string& language) {
  if (workload == "assignments" && language == "velt") return write_velt_assignments;
  if (workload == "assignments" && language == "lua") return write_lua_assignments;
  if (workload == "statements" && language == "velt") return write_velt_statements;
  if (workload == "statements" && language == "lua") return write_lua_statements;
  return nullptr;
}

int usage() {
  std::cerr << "usage: bench_source assignments|statements velt|lua LINES SEED [COUNT DIR]\n";
  return 2;
}

std::string program_name(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "p%04d", index);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) return usage();
  const std::string language = argv[2];
  const writer write = writer_of(argv[1], language);
  const int lines = std::atoi(argv[3]);
  const auto seed = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
  if (write == nullptr || lines < 1) return usage();
  if (argc == 5) {
    write(std::cout, lines, seed);
    return std::cout.good() ? 0 : 1;
  }
  const int count = std::atoi(argv[5]);
  const std::string directory = argv[6];
  const std::string extension = language == "velt" ? ".ves" : ".lua";
  std::ofstream list;
  if (language == "velt") list.open(directory + "/programs.lst");
  for (int i = 1; i <= count; ++i) {
    std::ofstream out(directory + "/" + program_name(i) + extension);
    write(out, lines, seed + static_cast<unsigned>(i - 1));
    if (!out) return 1;
    if (list.is_open()) list << program_name(i) << '\n';
  }
  return list.is_open() && !list ? 1 : 0;
}
