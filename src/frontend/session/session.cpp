// Answers from standard input and the dialogue state shared by the menus and requests.
#include "frontend/session/session.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "services/cfi/cfi_layer.h"
#include "services/dirs/cfi_dir.h"

namespace {

// Set by the first read that meets end of input before any character, and not cleared afterwards.
// Later reads then fail without touching stdin, even where a terminal could deliver more after an
// end-of-file key.
bool input_ended = false;
// Starts set, so a request asks for its file. The compile and link dialogue sets it again after an
// illegal name; otherwise its loop would test the same name forever.
bool prompt_flag = true;
bool menu_shown = true;

constexpr const char* WORD_BREAKS = " \t\r";
// Messages kept for the next screen; a screen has room for a few lines under its DIR line.
constexpr size_t KEPT_MESSAGES = 4;
std::vector<std::string> kept_messages;

// Carriage return counts as blank, so a line ending in CR LF leaves no stray character in the
// answer.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// The bytes need no terminator of their own. The length is cut before the copy, and the closing
// zero needs L_SPEC to stay below TOLM_TEXT_ROOM.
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

std::string TOLM_status_text(int32_t status) {
  CMSG text{};
  fm1930_(&status, &text);
  return TOLM_text_of_cmsg(text).text;
}

bool TOLM_is_quit(const TOLM_text& text) {
  return text.length == 1 && (text.text[0] == 'q' || text.text[0] == 'Q');
}

void TOLM_split_answer(const TOLM_text& answer, char* option, TOLM_text* parameter) {
  const char* word = answer.text;
  while (is_blank(static_cast<unsigned char>(*word))) ++word;
  *option = *word;
  // An empty answer gives option '\0' and an empty parameter; the test keeps the pointer from
  // passing the terminator.
  if (*word != '\0') ++word;
  // For "edit prog.ves" the option is 'e', "dit" is skipped and the parameter is "prog.ves". After
  // a digit nothing is skipped, so "12 x" gives '1' and "2".
  if (std::isdigit(static_cast<unsigned char>(*option)) == 0) word += std::strcspn(word, WORD_BREAKS);
  while (is_blank(static_cast<unsigned char>(*word))) ++word;
  *parameter = text_of_bytes(word, std::strcspn(word, WORD_BREAKS));
}

TOLM_text TOLM_current_directory() {
  static constexpr int32_t current = 1;
  CMSG directory{};
  int32_t status = 0;
  fm1600_(&current, &directory, &status);
  return status < 0 ? TOLM_text{} : TOLM_text_of_cmsg(directory);
}

std::string TOLM_shown_directory(const TOLM_text& current) {
  if (current.length > 0) return current.text;
  std::error_code failure;
  // The error_code overload reports failure without throwing; the menu then shows an empty name.
  const std::filesystem::path working = std::filesystem::current_path(failure);
  return failure ? std::string() : working.string();
}

std::string TOLM_directory_refusal() {
  std::error_code failure;
  const std::string working = std::filesystem::current_path(failure).string();
  if (failure) return "The working directory cannot be had: " + failure.message();
  // The reason is deduced from the length alone; the file layer is not asked again.
  const char* why = working.size() > static_cast<size_t>(L_SPEC)
                        ? "its name is longer than the file layer accepts"
                        : "its name holds a character the file layer does not accept";
  return "Directory " + working + ": " + why;
}

bool TOLM_read_answer(TOLM_text* answer) {
  *answer = TOLM_text{};
  // Prompts end without a newline, so they are flushed before the wait for input.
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
    // Characters beyond the buffer are still read, so they cannot become the next answer. A last
    // line without a newline counts as an answer; the following call reports the end.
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

void TOLM_print_message(const std::string& lines) {
  std::fputs(lines.c_str(), stdout);
  // The first four messages are kept, not the latest, and a message of several lines counts once.
  if (kept_messages.size() < KEPT_MESSAGES) kept_messages.push_back(lines);
}

void TOLM_repeat_messages() {
  for (const std::string& lines : kept_messages) std::fputs(lines.c_str(), stdout);
  TOLM_forget_messages();
}

void TOLM_forget_messages() { kept_messages.clear(); }

bool TOLM_ask_prompt_flag() { return prompt_flag; }
void TOLM_set_prompt_flag(bool set) { prompt_flag = set; }
bool TOLM_ask_menu_shown() { return menu_shown; }
void TOLM_set_menu_shown(bool shown) { menu_shown = shown; }
