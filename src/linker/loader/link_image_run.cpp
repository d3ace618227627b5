// Gathering image words into runs.
#include "linker/loader/link_image_run.h"

#include <algorithm>

#include "linker/loader/link_state.h"

namespace {

struct LINK__image_run {
  FM_position start{};
  FM_position end{};
  int32_t count = 0;
  int32_t words[LINK_IMAGE_RUN_WORDS]{};
};

// All zeros, so it needs no start-up code and its pages are not touched until a link.
constinit LINK__image_run LINK__run;

void LINK__write_image(const FM_position& at, int32_t n, const int32_t* words) {
  fm_ftn_set_position(&LINK_IMAGE_SLOT, &at);
  fm_ftn_write_words(&LINK_IMAGE_SLOT, &n, words);
}

bool LINK__run_ends_at(const FM_position& at) {
  return at.block == LINK__run.end.block && at.word == LINK__run.end.word;
}

}  // namespace

void LINK_flush_image_run() {
  if (LINK__run.count > 0) LINK__write_image(LINK__run.start, LINK__run.count, LINK__run.words);
  LINK__run.count = 0;
}

int32_t* LINK_image_run_space(const FM_position& at, int32_t wanted, int32_t* room) {
  if (LINK__run.count > 0 && (!LINK__run_ends_at(at) || LINK__run.count + wanted > LINK_IMAGE_RUN_WORDS))
    LINK_flush_image_run();
  if (LINK__run.count == 0) LINK__run.start = LINK__run.end = at;
  *room = LINK_IMAGE_RUN_WORDS - LINK__run.count;
  return LINK__run.words + LINK__run.count;
}

void LINK_extend_image_run(int32_t n) {
  LINK__run.count += n;
  link_add_address(&n, &LINK__run.end);
}

void LINK_write_image_words(const FM_position& at, int32_t n, const int32_t* words) {
  if (n > LINK_IMAGE_RUN_WORDS) {
    LINK_flush_image_run();
    LINK__write_image(at, n, words);
    return;
  }
  int32_t room = 0;
  std::copy_n(words, n, LINK_image_run_space(at, n, &room));
  LINK_extend_image_run(n);
}
