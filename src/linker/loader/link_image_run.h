// The image words a module's records lay out, gathered into runs: words that follow one
// another are written with one positioning and one transfer of the image work file, as a
// seek and a write per record cost more than the rest of loading it.
//
// Code and data go through runs of their own, so that records of the one between records
// of the other do not cut the runs short: the two areas of a module never overlap, and
// within each run the words reach the image in the order they were put. Words reach the
// image when a word goes elsewhere, when the run is full, and at LINK_flush_image_run,
// which loading calls before it returns.
#pragma once

#include <cstdint>

#include "services/fm/fm.h"

inline constexpr int32_t LINK_IMAGE_RUN_WORDS = 16384;

struct LINK_image_run {
  FM_position start;
  FM_position end;
  int32_t count;
  int32_t words[LINK_IMAGE_RUN_WORDS];
};
extern LINK_image_run LINK_code_run;
extern LINK_image_run LINK_data_run;

// n words at image position at.
void LINK_write_image_words(LINK_image_run* run, const FM_position& at, int32_t n, const int32_t* words);
// Where the words that continue the image at `at` go, with room for at least `wanted`
// (at most LINK_IMAGE_RUN_WORDS) of them; *room receives the room there is. The words
// written there join the run at LINK_extend_image_run.
int32_t* LINK_image_run_space(LINK_image_run* run, const FM_position& at, int32_t wanted, int32_t* room);
// The n words written at the space that LINK_image_run_space gave join the run.
void LINK_extend_image_run(LINK_image_run* run, int32_t n);
void LINK_flush_image_run(LINK_image_run* run);
