// Processor time used by the process, and the in-place add and subtract helpers.
#include <sys/resource.h>

#include <ctime>

#include "core/clock/clock.h"

namespace {

double CLOCK__seconds_of(const timeval& value) {
  // Counted to the millisecond.
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec / 1000) / 1000.0;
}

}  // namespace

void CLOCK_ask_process_times(double* user_seconds, double* kernel_seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    *user_seconds = CLOCK__seconds_of(usage.ru_utime);
    *kernel_seconds = CLOCK__seconds_of(usage.ru_stime);
    return;
  }
  *user_seconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  *kernel_seconds = 0.0;
}

double CLOCK_ask_cpu_seconds() {
  double user, kernel;
  CLOCK_ask_process_times(&user, &kernel);
  return user + kernel;
}

double CLOCK_ask_user_seconds() {
  double user, kernel;
  CLOCK_ask_process_times(&user, &kernel);
  return user;
}

// Both wrap on overflow rather than leave it undefined.
int32_t CLOCK__add(int32_t* value, int32_t amount) {
  *value = static_cast<int32_t>(static_cast<uint32_t>(*value) + static_cast<uint32_t>(amount));
  return amount;
}

int32_t CLOCK__subtract(int32_t* value, int32_t amount) {
  *value = static_cast<int32_t>(static_cast<uint32_t>(*value) - static_cast<uint32_t>(amount));
  return amount;
}
