// Gathering image words into runs.
#include "linker/loader/link_image_run.h"

#include <algorithm>

#include "linker/loader/link_state.h"

// All zeros, so they need no start-up code and their pages are not touched until a link.
constinit LINK_image_run LINK_code_run{};
constinit LINK_image_run LINK_data_run{};

namespace {

void LINK__write_image(const FM_position& at, int32_t n, const int32_t* words) {
  fm_ftn_set_position(&LINK_IMAGE_SLOT, &at);
  fm_ftn_write_words(&LINK_IMAGE_SLOT, &n, words);
}

bool LINK__run_ends_at(const LINK_image_run& run, const FM_position& at) {
  return at.block == run.end.block && at.word == run.end.word;
}

}  // namespace

// Start and end are left as they are: with a count of 0 they mean nothing until
// LINK_image_run_space sets them again.
void LINK_flush_image_run(LINK_image_run* run) {
  if (run->count > 0) LINK__write_image(run->start, run->count, run->words);
  run->count = 0;
}

int32_t* LINK_image_run_space(LINK_image_run* run, const FM_position& at, int32_t wanted, int32_t* room) {
  // With 16000 words gathered, 500 more would make 16500, over 16384, so the run is written out
  // first and starts again at the new position.
  if (run->count > 0 && (!LINK__run_ends_at(*run, at) || run->count + wanted > LINK_IMAGE_RUN_WORDS))
    LINK_flush_image_run(run);
  if (run->count == 0) run->start = run->end = at;
  *room = LINK_IMAGE_RUN_WORDS - run->count;
  return run->words + run->count;
}

// Count and end move together; the test for continuing a run relies on end being start plus count.
void LINK_extend_image_run(LINK_image_run* run, int32_t n) {
  run->count += n;
  link_add_address(&n, &run->end);
}

void LINK_write_image_words(LINK_image_run* run, const FM_position& at, int32_t n, const int32_t* words) {
  // A block longer than the buffer goes straight to the image, after the gathered words so that
  // the order of writing is kept.
  if (n > LINK_IMAGE_RUN_WORDS) {
    LINK_flush_image_run(run);
    LINK__write_image(at, n, words);
    return;
  }
  int32_t room = 0;
  std::copy_n(words, n, LINK_image_run_space(run, at, n, &room));
  LINK_extend_image_run(run, n);
}
