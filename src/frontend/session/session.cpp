// Answers from standard input and the dialogue state shared by the menus and requests.
#include "frontend/session/session.h"

#include <cstdio>
#include <cstring>

#include "services/dirs/cfi_dir.h"

namespace {

bool input_ended = false;
bool prompt_flag = true;
bool menu_shown = true;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

TOLM_text text_of_bytes(const char* bytes, size_t length) {
  TOLM_text text{};
  if (length > static_cast<size_t>(L_SPEC)) length = L_SPEC;
  std::memcpy(text.text, bytes, length);
  text.length = static_cast<int32_t>(length);
  text.text[length] = '\0';
  return text;
}

}  // namespace

TOLM_text TOLM_text_of(const char* text) { return text_of_bytes(text, std::strlen(text)); }

TOLM_text TOLM_text_of_cmsg(const CMSG& text) {
  return text_of_bytes(text.text, static_cast<size_t>(CMSG_bounded_length(text)));
}

bool TOLM_is_quit(const TOLM_text& text) {
  return text.length == 1 && (text.text[0] == 'q' || text.text[0] == 'Q');
}

void TOLM_split_answer(const TOLM_text& answer, char* option, TOLM_text* parameter) {
  *option = answer.text[0];
  const char* word = answer.length > 0 ? answer.text + 1 : answer.text;
  while (*word == ' ' || *word == '\t') ++word;
  *parameter = text_of_bytes(word, std::strcspn(word, " \t"));
}

TOLM_text TOLM_current_directory() {
  static constexpr int32_t current = 1;
  CMSG directory{};
  int32_t status = 0;
  fm1600_(&current, &directory, &status);
  return status < 0 ? TOLM_text{} : TOLM_text_of_cmsg(directory);
}

bool TOLM_read_answer(TOLM_text* answer) {
  *answer = TOLM_text{};
  std::fflush(stdout);
  if (input_ended) return false;
  char kept[L_SPEC];
  size_t length = 0;
  int c = std::getc(stdin);
  if (c == EOF) {
    input_ended = true;
    return false;
  }
  while (c != EOF && c != '\n' && is_blank(c)) c = std::getc(stdin);
  for (; c != EOF && c != '\n'; c = std::getc(stdin)) {
    if (length < sizeof kept) kept[length++] = static_cast<char>(c);
  }
  while (length > 0 && is_blank(static_cast<unsigned char>(kept[length - 1]))) --length;
  *answer = text_of_bytes(kept, length);
  return true;
}

bool TOLM_pause() {
  TOLM_text ignored;
  return TOLM_read_answer(&ignored);
}

bool TOLM_ask_replacement(const char* prompt, TOLM_text* value) {
  std::printf("%s [%s] ", prompt, value->text);
  TOLM_text answer;
  if (!TOLM_read_answer(&answer)) return false;
  if (answer.length > 0) *value = answer;
  return true;
}

bool TOLM_input_ended() { return input_ended; }

void TOLM_print_empty_lines(int count) {
  for (int i = 0; i < count; ++i) std::fputs("\n", stdout);
}

bool TOLM_ask_prompt_flag() { return prompt_flag; }
void TOLM_set_prompt_flag(bool set) { prompt_flag = set; }
bool TOLM_ask_menu_shown() { return menu_shown; }
void TOLM_set_menu_shown(bool shown) { menu_shown = shown; }
