// Writing the executable link file from the image, in explicit little-endian bytes.
#include "linker/image/image.h"

#include <algorithm>

#include "linker/loader/link_module_file.h"
#include "linker/loader/link_state.h"
#include "services/files/cfi_files.h"
#include "services/listing/listing.h"

namespace {

constexpr int32_t LINK__ACCESS_REPLACE = 3;
constexpr int32_t LINK__KEEP = 0;
constexpr int32_t LINK__DISCARD = 1;
// Words copied from the image to the file at a time: large transfers let the file layer
// write most of them straight from the buffer, in few system calls.
constexpr int32_t LINK__COPY_WORDS = 16384;

// Writes n words, put into file order where they lie; false after a failed write.
bool LINK__write_words(int32_t channel, int32_t n, int32_t* words, int32_t* status) {
  LINK_to_file_order(words, n);
  fm1201_(&channel, &n, words, status);
  if (*status >= 0) *status = 0;
  return *status == 0;
}

// Copies n image words (n <= LINK__COPY_WORDS) from the image slot's position to the file.
bool LINK__copy_image_words(int32_t channel, int32_t n, int32_t* status) {
  static int32_t words[LINK__COPY_WORDS];
  fm_ftn_read_words(&LINK_IMAGE_SLOT, &n, words);
  return LINK__write_words(channel, n, words, status);
}

}  // namespace

void link_write_image(const int32_t* channel, int32_t* status) {
  const FM_position start{0, 0};
  fm_ftn_set_position(&LINK_IMAGE_SLOT, &start);
  const unsigned char revision[2] = {static_cast<unsigned char>(MODULE_REVISION), 0};
  const int32_t one = 1;
  fm1207_(channel, &one, revision, status);
  if (*status < 0) return;
  int32_t positions[4] = {link_state.module_table.block, link_state.module_table.word,
                          link_state.symbol_table.block, link_state.symbol_table.word};
  if (!LINK__write_words(*channel, 4, positions, status)) return;
  for (int64_t left = LINK_word_offset(link_state.image_size); left > 0; left -= LINK__COPY_WORDS) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, LINK__COPY_WORDS));
    if (!LINK__copy_image_words(*channel, n, status)) return;
  }
}

void link_write_executable(const CMSG* program_name, int32_t* status) {
  int32_t channel = 0;
  fm1000_(program_name, &LINK__ACCESS_REPLACE, &link_output_type(), &channel);
  if (channel < 0) {
    link_output_type() = LINK_NO_OUTPUT;
    *status = channel;
    return;
  }
  // The blank line before the image is the listing's last word on the link: when it
  // cannot be written the link is fatal and the file is not kept.
  if (LIST_write_text("") != 0) {
    int32_t close_status = 0;
    fm1400_(&channel, &LINK__DISCARD, &close_status);
    link_output_type() = LINK_NO_OUTPUT;
    link_error_count() = -1;
    *status = 0;
    return;
  }
  link_write_image(&channel, status);
  // A file whose writes failed is discarded, so an old executable is not replaced by it.
  const int32_t write_status = *status;
  int32_t close_status = 0;
  fm1400_(&channel, write_status < 0 ? &LINK__DISCARD : &LINK__KEEP, &close_status);
  *status = write_status < 0 ? write_status : (close_status < 0 ? close_status : 0);
  link_output_type() = LINK_NO_OUTPUT;
}
