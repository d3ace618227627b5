// Reads, writes and skips through a slot: work-file routines on the slot's id, numbered file
// routines on the slot's channel.
#include <cstdint>
#include <cstring>

#include "services/files/cfi_files.h"
#include "services/ud/ud_status.h"
#include "services/fm/fm.h"
#include "services/fm/fm_internal.h"
#include "services/wf/wf.h"

namespace {

constexpr int32_t FM__WORD_BYTES = 4;
constexpr int32_t FM__DOUBLE_BYTES = 8;

using FM__read_fn = void (*)(const int32_t*, const int32_t*, void*, int32_t*);

// n bytes as whole words and the bytes of a last partial word.
struct FM__byte_split {
  int32_t whole;
  int32_t tail;
};
FM__byte_split FM__split(int32_t n) {
  const int32_t tail = n > 0 ? n % FM__WORD_BYTES : 0;
  return {n - tail, tail};
}

// A failed read leaves zeros, never stale or partial data, for the caller to work on.
void FM__zero_if_failed(void* buffer, int64_t bytes) {
  if (FM__status < 0 && bytes > 0) std::memset(buffer, 0, static_cast<size_t>(bytes));
}

void FM__os_read(int32_t slot, FM__read_fn read, int32_t n, void* buffer, int64_t item_bytes) {
  read(&fm_slot(slot), &n, buffer, &FM__status);
  FM__zero_if_failed(buffer, item_bytes * n);
}

// Bytes go in whole words of the file. The words are read straight into the buffer, a last
// partial word through a word of our own, so the buffer is not touched past n bytes.
void FM__os_read_bytes(int32_t slot, int32_t n, void* buffer) {
  const auto [whole, tail] = FM__split(n);
  fm1100_(&fm_slot(slot), &whole, buffer, &FM__status);
  if (FM__status >= 0 && tail > 0) {
    char last[FM__WORD_BYTES] = {};
    fm1100_(&fm_slot(slot), &tail, last, &FM__status);
    std::memcpy(static_cast<char*>(buffer) + whole, last, static_cast<size_t>(tail));
  }
  FM__zero_if_failed(buffer, n);
}

// The last partial word is written padded with zero bytes, as a work file pads it.
void FM__os_write_bytes(int32_t slot, int32_t n, const void* buffer) {
  const auto [whole, tail] = FM__split(n);
  fm1200_(&fm_slot(slot), &whole, buffer, &FM__status);
  if (FM__status >= 0 && tail > 0) {
    char last[FM__WORD_BYTES] = {};
    std::memcpy(last, static_cast<const char*>(buffer) + whole, static_cast<size_t>(tail));
    fm1200_(&fm_slot(slot), &tail, last, &FM__status);
  }
}

// A read past the end of a work file fails as one past the end of an operating-system
// file does: the end-of-file status and a zeroed destination.
void FM__work_file_read(int32_t slot, int64_t bytes, void* buffer) {
  FM__status = wf_read_before_end(&fm_slot(slot), bytes, buffer) ? 0 : CFI_END_OF_FILE;
}

}  // namespace

void fm_ftn_read_bytes(const int32_t* slot, const int32_t* n, void* buffer) {
  if (FM__is_work_file(*slot)) FM__work_file_read(*slot, *n, buffer);
  else FM__os_read_bytes(*slot, *n, buffer);
}

void fm_ftn_read_words(const int32_t* slot, const int32_t* n, int32_t* buffer) {
  if (FM__is_work_file(*slot)) FM__work_file_read(*slot, int64_t{*n} * FM__WORD_BYTES, buffer);
  else FM__os_read(*slot, fm1101_, *n, buffer, FM__WORD_BYTES);
}

void fm_ftn_read_doubles(const int32_t* slot, const int32_t* n, double* buffer) {
  if (FM__is_work_file(*slot)) FM__work_file_read(*slot, int64_t{*n} * FM__DOUBLE_BYTES, buffer);
  else FM__os_read(*slot, fm1102_, *n, buffer, FM__DOUBLE_BYTES);
}

void fm_ftn_write_bytes(const int32_t* slot, const int32_t* n, const void* buffer) {
  if (FM__is_work_file(*slot)) wf_write_chars(&fm_slot(*slot), n, static_cast<const char*>(buffer));
  else FM__os_write_bytes(*slot, *n, buffer);
}

void fm_ftn_write_words(const int32_t* slot, const int32_t* n, const int32_t* buffer) {
  if (FM__is_work_file(*slot)) wf_write_ints(&fm_slot(*slot), n, buffer);
  else fm1201_(&fm_slot(*slot), n, buffer, &FM__status);
}

void fm_ftn_write_doubles(const int32_t* slot, const int32_t* n, const double* buffer) {
  if (FM__is_work_file(*slot)) wf_write_reals(&fm_slot(*slot), n, buffer);
  else fm1202_(&fm_slot(*slot), n, buffer, &FM__status);
}

const int32_t* fm_ftn_view_words(const int32_t* slot, int32_t* n) {
  if (FM__is_work_file(*slot)) return wf_view_words(&fm_slot(*slot), n);
  *n = 0;
  return nullptr;
}

void fm_ftn_release_behind(const int32_t* slot) {
  if (FM__is_work_file(*slot)) wf_release_pages_behind(&fm_slot(*slot));
}

void fm_ftn_skip_bytes(const int32_t* slot, const int32_t* n) {
  if (FM__is_work_file(*slot)) wf_skip_chars(&fm_slot(*slot), n);
  else fm1300_(&fm_slot(*slot), n, &FM__status);
}

void fm_ftn_skip_words(const int32_t* slot, const int32_t* n) {
  if (FM__is_work_file(*slot)) wf_skip_in_record(&fm_slot(*slot), n);
  else fm1301_(&fm_slot(*slot), n, &FM__status);
}

// wf_skip_reals is the skip of 2n words, counted without overflow.
void fm_ftn_skip_doubles(const int32_t* slot, const int32_t* n) {
  if (FM__is_work_file(*slot)) wf_skip_reals(&fm_slot(*slot), n);
  else fm1302_(&fm_slot(*slot), n, &FM__status);
}
