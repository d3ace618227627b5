// Storage manager: the size histograms of the reports, one bucket piece per
// range of chunk sizes up to the largest size found.
#include <array>
#include <span>

#include "core/mem/sm_internal.h"

namespace {

// Prints a histogram of chunk sizes, either in even steps of 4 bytes or in buckets that double.
// SM__print_usage picks the bounds, has the usage query count the chunks per bucket, and prints
// the buckets up to the one that holds the largest size found.
constexpr int32_t linear_buckets = 64;
constexpr int32_t doubling_buckets = 28;
constexpr int32_t pieces_per_line = 4;

// Lower bounds 0, 4, 8, ..., 252.
constexpr std::array<int32_t, linear_buckets> linear_bounds = [] {
  std::array<int32_t, linear_buckets> bounds{};
  for (int32_t i = 0; i < linear_buckets; ++i) bounds[i] = 4 * i;
  return bounds;
}();

// Lower bounds 0, 4, 8, 16, ..., 268435456: each twice the one before after the first two.
constexpr std::array<int32_t, doubling_buckets> doubling_bounds = [] {
  std::array<int32_t, doubling_buckets> bounds{};
  bounds[1] = 4;
  for (int32_t i = 2; i < doubling_buckets; ++i) bounds[i] = 2 * bounds[i - 1];
  return bounds;
}();
static_assert(doubling_bounds[doubling_buckets - 1] == 268435456);

// An area may have no name to give, and the title is printed with %s, so null is replaced by a
// fixed text.
const char* histogram_title(int32_t area, int32_t type) {
  if (area == SM_ANY_AREA) return type == SM_TYPE_PERSISTENT ? "Persistent" : "Transient";
  const char* name = SM_ask_area_name(area);
  return name != nullptr ? name : "** Unknown name **";
}

}  // namespace

void SM__print_usage(FILE* stream, SM_print_fn print, int32_t area, bool linear, int32_t type,
                     int32_t kind) {
  const std::span<const int32_t> bounds =
      linear ? std::span<const int32_t>(linear_bounds) : std::span<const int32_t>(doubling_bounds);
  const auto n = static_cast<int32_t>(bounds.size());
  // Sized for the longer, linear table; the doubling one uses only its first 28 places.
  std::array<int32_t, linear_buckets> counts{};
  int32_t largest = 0;
  if (area == SM_ANY_AREA) {
    SM_ask_current_usage(n, bounds.data(), counts.data(), &largest, type, kind);
  } else {
    SM_ask_area_current_usage(area, n, bounds.data(), counts.data(), &largest, kind);
  }
  print(stream, "%s %s memory\n", histogram_title(area, type),
        kind == SM_KIND_IN_USE ? "in use" : "free");
  int32_t i = 0;
  for (; i < n - 1; ++i) {
    // Stops at the bucket that holds the largest size. With linear bounds and a largest size of
    // 10, the pieces 0-3 and 4-7 are printed, then 12 - 1 = 11 is not below 10 and the loop ends
    // at i = 2.
    if (bounds[i + 1] - 1 >= largest) break;
    print(stream, "%7d-%7d: %4ld ", bounds[i], bounds[i + 1] - 1, static_cast<long>(counts[i]));
    if (i % pieces_per_line == pieces_per_line - 1) print(stream, "\n");
  }
  // The closing piece ends at the largest size instead of the bucket's bound, 8-10 in that case.
  // If the loop runs out, i is the last bucket, which has no upper bound.
  print(stream, "%7d-%7ld: %4ld\n\n", bounds[i], static_cast<long>(largest),
        static_cast<long>(counts[i]));
}
