// Reports of the listing routines and the list-directed console records of the driver.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fpe/tserr.h"
#include "services/listing/listing.h"
#include "services/cfi/cfi_layer.h"
#include "services/state/state.h"
#include "services/ud/ud.h"
#include "services/ui/uistubs.h"

namespace {

// Failures of the listing become report lines here, each sent to the error stream and then to the
// message hook, while console records go to standard output. The koerr pair takes a message and a
// status, whose text comes from fm1930_.
constexpr int32_t LIST__NO_STATUS_TEXT = -999;
constexpr int32_t LIST__MESSAGE_KIND = 0;

// The report hooks show nothing unless an embedding program registered one, and a
// lost listing must not go unnoticed: every report goes to the error stream as well.
void LIST__report(const char* text, int32_t length) {
  const int32_t severity = 0;
  tserr_(&severity, &length, text, length);
  CMSG message;
  // Only the hook's copy is cut to L_SPEC characters; tserr_ has already been given the whole
  // length. A negative length becomes an empty message.
  message.length = length < 0 ? 0 : (length < L_SPEC ? length : L_SPEC);
  std::memcpy(message.text, text, static_cast<size_t>(message.length));
  message.text[message.length] = '\0';
  UI_write_message(LIST__MESSAGE_KIND, &message);
}

void LIST__report(const std::string& text) {
  LIST__report(text.data(), static_cast<int32_t>(text.size()));
}

std::string LIST__text_of(const CMSG& text) {
  return std::string(text.text, static_cast<size_t>(CMSG_bounded_length(text)));
}

}  // namespace

void LIST_report_unlisted(std::string_view line) {
  if (list_device == LIST_KIND_NONE) LIST__report(std::string(line));
}

void LIST__report_close_error(int32_t status, const CMSG* file) {
  if (status >= 0) return;
  LIST__report("Listing device close error");
  CMSG reason;
  CMSG kept;
  // The print failure is asked for only under this one status; when there is one, its reason and
  // the kept file replace the status text below.
  if (status == CFI_OPERATION_FAILED && udAskPrintFailure(&reason, &kept)) {
    LIST__report(LIST__text_of(reason));
    LIST__report("The listing is kept in " + LIST__text_of(kept));
    return;
  }
  CMSG text;
  fm1930_(&status, &text);
  LIST__report(LIST__text_of(*file) + ": " + LIST__text_of(text));
}

void koerr(const char* message, const int32_t* status, int32_t message_length) {
  if (*status < 0) koerr_text(message, status, message_length);
}

void koerr_text(const char* message, const int32_t* status, int32_t message_length) {
  if (message_length > 0) LIST__report(message, message_length);
  // The value -999 is negative, so it also passes koerr's test: the message is then reported
  // alone.
  if (*status == LIST__NO_STATUS_TEXT) return;
  CMSG text;
  fm1930_(status, &text);
  if (text.length > 0) LIST__report(text.text, CMSG_bounded_length(text));
}

void vant_write_console_record(const char* text, int32_t length) {
  // LIST__type_line passes one blank for an empty line, so that line comes out as two blanks, not
  // as a bare newline.
  if (length > 0) {
    std::fputc(' ', stdout);
    std::fwrite(text, 1, static_cast<size_t>(length), stdout);
  }
  std::fputc('\n', stdout);
}
