// Storage manager: the statistics reports. The full report is the one written
// before the first out-of-memory error.
#include <iterator>

#include "core/mem/sm_internal.h"

namespace {

// Writes the storage manager's statistics through a print function that the caller supplies. The
// full report gives the totals of both storage types, then a section for each area, then
// histograms of persistent storage. A table pairs each label with a persistent and a transient
// counter, so one loop prints either half of a statistics record. The figures come from the query
// routines, which fill records that are zeroed here first.
struct counter_line {
  const char* label;
  uint32_t SM_statistics::*persistent;
  uint32_t SM_statistics::*transient;
};

// The seven counters of each storage type, in report order.
constexpr counter_line lines[] = {
    {"max bytes in use", &SM_statistics::persistent_max_bytes, &SM_statistics::transient_max_bytes},
    {"bytes in use", &SM_statistics::persistent_bytes_in_use, &SM_statistics::transient_bytes_in_use},
    {"bytes with overhead", &SM_statistics::persistent_bytes_with_overhead,
     &SM_statistics::transient_bytes_with_overhead},
    {"max bytes from BSM", &SM_statistics::persistent_max_bytes_from_bsm,
     &SM_statistics::transient_max_bytes_from_bsm},
    {"bytes from BSM", &SM_statistics::persistent_bytes_from_bsm,
     &SM_statistics::transient_bytes_from_bsm},
    {"allocs", &SM_statistics::persistent_allocs, &SM_statistics::transient_allocs},
    {"frees", &SM_statistics::persistent_frees, &SM_statistics::transient_frees},
};

// Prints the counters from index first onwards. Starting at 1 leaves out "max bytes in use", the
// first line of the table.
void print_lines(FILE* stream, SM_print_fn print, const SM_statistics& s, bool persistent, size_t first) {
  for (size_t i = first; i < std::size(lines); ++i) {
    const uint32_t value = s.*(persistent ? lines[i].persistent : lines[i].transient);
    // print is variadic and checks nothing, so the value is cast to the int that %d reads.
    print(stream, "# %s %s %d\n", persistent ? "persistent" : "transient", lines[i].label,
          static_cast<int>(value));
  }
}

// In use linear, in use doubling, free linear, free doubling.
void print_histograms(FILE* stream, SM_print_fn print, int32_t area, int32_t type) {
  for (const int32_t kind : {SM_KIND_IN_USE, SM_KIND_FREE}) {
    for (const bool linear : {true, false}) {
      SM__print_usage(stream, print, area, linear, type, kind);
    }
  }
}

}  // namespace

void SM_custom_print_statistics(FILE* stream, SM_print_fn print) {
  SM_statistics total{};
  SM_ask_statistics(&total);
  print(stream, "Storage manager statistics\n");
  print(stream, "==========================\n");
  print_lines(stream, print, total, true, 0);
  print_lines(stream, print, total, false, 0);
  // SM_ITERATION_START both begins the walk over the areas and marks its end, so each step passes
  // the previous id back in.
  for (int32_t id = SM_next_area(SM_ITERATION_START); id != SM_ITERATION_START; id = SM_next_area(id)) {
    const char* name = SM_ask_area_name(id);
    print(stream, "Area %d %s\n", id, name != nullptr ? name : "** Unknown name **");
    print(stream, "======================\n");
    SM_statistics area{};
    SM_ask_area_statistics(id, &area);
    // An area without persistent allocations shows its transient counters.
    if (area.persistent_allocs > 0) {
      print_lines(stream, print, area, true, 1);
    } else {
      print_lines(stream, print, area, false, 0);
    }
  }
  print_histograms(stream, print, SM_ANY_AREA, SM_TYPE_PERSISTENT);
}

void SM_print_statistics() { SM_custom_print_statistics(stdout, std::fprintf); }

void SM_custom_print_area_statistics(FILE* stream, SM_print_fn print, int32_t area) {
  // For a single area the type plays no part, because the area's own query counts its chunks
  // whatever their type. It matters only when area is SM_ANY_AREA.
  print_histograms(stream, print, area, SM_TYPE_PERSISTENT);
}

// Unlike the other reports here, this one goes through SM__report_printf and so reaches both the
// standard output and the system log.
void SM_print_terse_statistics() {
  SM_statistics total{};
  SM_ask_statistics(&total);
  SM__report_printf("Storage manager, bytes in use: %lu persistent %lu transient\n",
                    static_cast<unsigned long>(total.persistent_bytes_in_use),
                    static_cast<unsigned long>(total.transient_bytes_in_use));
}
