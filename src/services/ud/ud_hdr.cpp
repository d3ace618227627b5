// The file header record filled from a file's status, and file times as day numbers.
#include <climits>
#include <ctime>

#include "core/clock/clock.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {
constexpr int32_t STATUS_VALID =
    CFI_VALID_OWNER | CFI_VALID_PROTECTION | CFI_VALID_SIZE | CFI_VALID_DATES;
}

// The local time's day number by the clock's Gregorian rule and its time of day.
void udTimeToDate(time_t time, CFI_day_time* pair) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) {
    *pair = CFI_day_time{0, 0};
    return;
  }
  const CLOCK_date_time record{static_cast<int16_t>(local.tm_year + 1900),
                               static_cast<uint8_t>(local.tm_mon + 1),
                               static_cast<uint8_t>(local.tm_mday),
                               static_cast<uint8_t>(local.tm_hour),
                               static_cast<uint8_t>(local.tm_min),
                               static_cast<uint8_t>(local.tm_sec)};
  CLOCK_encode_day_time(&record, &pair->day, &pair->time);
}

void udSetHdr(const posix::stat* status, int32_t mask, udHdr* header) {
  if (status->mode & UD_MODE_DIRECTORY) header->type = UD_TYPE_DIRECTORY;
  header->valid_mask = STATUS_VALID;
  header->record_length = UD_BLOCK_SIZE;
  header->representation = 0;
  if (mask & CFI_VALID_TEXT2) header->text2.length = 0;
  if (mask & (CFI_VALID_TEXT1 | CFI_VALID_TEXT2)) header->text1.length = 0;
  header->short_field = 0;
  header->owner.length = 0;
  const unsigned mode = status->mode;
  header->protection.text[0] = static_cast<char>('0' + ((mode >> 6) & 7));
  header->protection.text[1] = static_cast<char>('0' + ((mode >> 3) & 7));
  header->protection.text[2] = static_cast<char>('0' + (mode & 7));
  header->protection.length = 3;
  // Files of 2 GiB or more are refused at open; a listing shows them at the largest size.
  header->size = status->size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(status->size);
  udTimeToDate(static_cast<time_t>(status->creation_time), &header->dates[CFI_DATE_CREATION]);
  udTimeToDate(static_cast<time_t>(status->modification_time), &header->dates[CFI_DATE_MODIFICATION]);
  udTimeToDate(static_cast<time_t>(status->access_time), &header->dates[CFI_DATE_ACCESS]);
}
