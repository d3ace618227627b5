// Storage manager: the reports of the top allocating routines, written on the
// standard output and into the system log. The tracking queries record nothing,
// so in practice these reports show only their frames.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "core/error/error.h"
#include "core/error/trace_back.h"
#include "core/mem/sm_internal.h"

namespace {

// A further caller name that would take a line of the top-allocator reports past
// this width starts a new, indented line.
constexpr size_t joined_line_width = 150;
// Used both as the width of the padding and as the line length after a break, so that later width
// checks count the indent.
constexpr int joined_indent = 10;

// The routine name of a caller address, in its readable form when the demangler
// decodes it; empty when no name is known.
struct caller_name {
  // Both buffers start as empty strings, so text() has something valid to return even when no name
  // is found.
  char found[ERROR_TRACE_NAME_SIZE] = "";
  char readable[ERROR_DEMANGLE_SIZE] = "";
  bool decoded = false;

  // The order matters: the demangler reads the name that the lookup has just put in found, and its
  // result decides which buffer text() returns.
  explicit caller_name(const void* address) {
    ERROR_routine_name(address, found, sizeof found);
    decoded = ERROR_cxx_demangle(found, readable, nullptr, sizeof readable);
  }
  // The pointer leads into this object and is good only while the object lives. A temporary used
  // inside a print call lasts until that call is done.
  const char* text() const { return decoded ? readable : found; }
};

// Tracks the length of the current line and breaks it before a name that would not fit. At 140
// characters the slash makes 141; a name of 12 would reach 153, over the limit of 150, so it goes
// on a new line, which then stands at 10 + 12 = 22.
void print_joined_callers(void* const* callers) {
  const caller_name first(callers[0]);
  SM__report_printf("%s", first.text());
  size_t length = std::strlen(first.text());
  for (int32_t j = 1; j < SM_CALLERS_PER_ENTRY; ++j) {
    // An empty slot is skipped rather than taken as the end, so callers after a gap are still
    // printed.
    if (callers[j] == nullptr) continue;
    SM__report_printf("/");
    ++length;
    const caller_name name(callers[j]);
    const size_t name_length = std::strlen(name.text());
    if (length + name_length > joined_line_width) {
      // Pads a single space to the indent width. The slash has already been written and stays at
      // the end of the old line.
      SM__report_printf("\n%-*s", joined_indent, " ");
      length = joined_indent;
    }
    SM__report_printf("%s", name.text());
    length += name_length;
  }
}

// Each further name brings its own leading newline. The newline after the last name comes from the
// format in SM__print_allocator_entries.
void print_callers_one_per_line(void* const* callers) {
  SM__report_printf("%s", caller_name(callers[0]).text());
  for (int32_t j = 1; j < SM_CALLERS_PER_ENTRY; ++j) {
    if (callers[j] != nullptr) SM__report_printf("\n%s", caller_name(callers[j]).text());
  }
}

void print_banner(const char* line, const char* title) {
  SM__report_printf("\n");
  SM__report_printf("%s", line);
  SM__report_printf("%s", title);
  SM__report_printf("%s", line);
  SM__report_printf("\n");
}

constexpr const char* allocators_line = "****************************\n";

void print_top_allocators(const SM__allocator_table& table) {
  print_banner(allocators_line, "* Reporting top allocators *\n");
  SM__print_allocator_entries(table, SM_REPORT_MAX_ENTRIES, SM__caller_layout::joined);
  print_banner(allocators_line, "* End top allocators report*\n");
}

}  // namespace

void SM__report_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The arguments are read twice, and vprintf leaves args unusable, so the copy for the log has to
  // be taken before the first pass.
  va_copy(again, args);
  std::vprintf(format, args);
  va_end(args);
  // Without an open system log the second copy goes to stderr.
  FILE* log = ERROR_system_log != nullptr ? ERROR_system_log : stderr;
  std::vfprintf(log, format, again);
  va_end(again);
}

void SM__print_allocator_entries(const SM__allocator_table& table, int32_t n, SM__caller_layout layout) {
  // Keeps the loop within the table's fixed arrays, whatever n the caller passes. A zero or
  // negative n prints nothing.
  const int32_t entries = std::min(n, SM_REPORT_MAX_ENTRIES);
  for (int32_t i = 0; i < entries; ++i) {
    if (table.counts[i] == 0) continue;
    // Callers lie in one flat array with SM_CALLERS_PER_ENTRY slots per entry, so entry i starts
    // at i times that number.
    void* const* callers = &table.callers[i * SM_CALLERS_PER_ENTRY];
    if (layout == SM__caller_layout::joined) {
      print_joined_callers(callers);
      SM__report_printf(" %d blocks (%d bytes)\n", table.counts[i], table.bytes[i]);
    } else {
      print_callers_one_per_line(callers);
      SM__report_printf("\n %d blocks (%d bytes)\n\n", table.counts[i], table.bytes[i]);
    }
  }
}

void SM_print_top_allocators(int32_t type) {
  SM__allocator_table table{};
  SM_ask_top_allocators(SM_REPORT_MAX_ENTRIES, table.callers, table.counts, table.bytes, type);
  print_top_allocators(table);
}

void SM_print_top_allocators_in_area(int32_t area) {
  SM__allocator_table table{};
  SM_ask_top_allocators_in_area(SM_REPORT_MAX_ENTRIES, table.callers, table.counts, table.bytes, area);
  print_top_allocators(table);
}

void SM_print_top_transient_users(int32_t n) {
  // Lowered before the query, because the query writes n entries and the table has room for
  // SM_REPORT_MAX_ENTRIES only.
  n = std::min(n, SM_REPORT_MAX_ENTRIES);
  SM_statistics total{};
  SM_ask_statistics(&total);
  SM__report_printf("\n");
  SM__report_printf("*******************************************\n");
  SM__report_printf("* Reporting top users of Transient Memory\n");
  SM__report_printf("* (These are often memory leaks!!)\n");
  SM__report_printf("* Total transient bytes in use: %lu \n",
                    static_cast<unsigned long>(total.transient_bytes_in_use));
  SM__report_printf("*******************************************\n");
  SM__report_printf("\n");
  SM__allocator_table table{};
  SM_ask_top_size_allocators(n, SM_TYPE_TRANSIENT, table.callers, table.counts, table.bytes);
  SM__print_allocator_entries(table, n, SM__caller_layout::one_per_line);
  SM__report_printf("***************************************\n");
  SM__report_printf("* End top transient allocators report\n");
  SM__report_printf("***************************************\n");
  SM__report_printf("\n");
}
