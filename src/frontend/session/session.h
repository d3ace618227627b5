// The console dialogue of tolma: the front end's text record, answers read one line
// at a time from standard input, the texts printed, and the two pieces of main-menu
// state that the requests consult (the prompt flag and the menu switch).
//
// End of input at any prompt ends the dialogue: the answer reader then reports false,
// and keeps doing so, so every dialogue gives up and the menu loops end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/cmsg/cmsg_record.h"

// A text of the front end: length, then the characters, kept zero-terminated. The
// file routines take at most L_SPEC characters, so no answer is kept longer.
inline constexpr int32_t TOLM_TEXT_ROOM = 136;
struct TOLM_text {
  int32_t length;
  char text[TOLM_TEXT_ROOM];
};

// The text cut to L_SPEC characters.
TOLM_text TOLM_text_of(const char* text);
// The first L_SPEC characters of a text record of the front end (TOLM_text, or the
// longer texts of the batch job record): what the file routines take.
template <typename Text>
CMSG TOLM_cmsg_of(const Text& text) {
  CMSG counted{};
  const int32_t length = text.length < 0 ? 0 : (text.length < L_SPEC ? text.length : L_SPEC);
  std::memcpy(counted.text, text.text, static_cast<size_t>(length));
  counted.length = length;
  return counted;
}
TOLM_text TOLM_text_of_cmsg(const CMSG& text);
// The file layer's text of a status (for -59 the system's reason).
std::string TOLM_status_text(int32_t status);
// True when the text is the single letter q or Q, which cancels a request.
bool TOLM_is_quit(const TOLM_text& text);

// The first character of a menu answer is its option and the answer's second word its
// parameter, so that an option typed as a word ("edit prog.ves") takes the word after
// it. A digit may have the name right after it: "2hello" reads as 2 and "hello".
void TOLM_split_answer(const TOLM_text& answer, char* option, TOLM_text* parameter);
// The current directory (default directory 1); empty when it cannot be had.
TOLM_text TOLM_current_directory();
// The directory the menus show: the current directory, or while the file layer has
// none (it refused the working directory's name), the working directory itself.
std::string TOLM_shown_directory(const TOLM_text& current);
// Why the file layer has no current directory, as a line for the user.
std::string TOLM_directory_refusal();

// ---- Console --------------------------------------------------------------------------
// Reads one line: blanks around it dropped, cut to L_SPEC characters (the rest of the
// line is read and dropped). False at end of input, then at every later call.
bool TOLM_read_answer(TOLM_text* answer);
// Reads a line and forgets it: the pause after "<RETURN>" and its like.
bool TOLM_pause();
bool TOLM_input_ended();
// Prints "prompt [value] " and reads the answer: a non-empty one replaces the value.
// False at end of input.
bool TOLM_ask_replacement(const char* prompt, TOLM_text* value);
// Prints count empty lines.
void TOLM_print_empty_lines(int count);

// ---- Messages of the last action --------------------------------------------------------
// A menu screen is about as high as a terminal, so a message printed just before it is
// redrawn would scroll off at once. Prints the message (one or more whole lines) and
// keeps it to be shown again under the next screen; a few are kept, later ones are
// only printed.
void TOLM_print_message(const std::string& lines);
// Prints the kept messages again, then forgets them.
void TOLM_repeat_messages();
void TOLM_forget_messages();

// ---- Main-menu state that the requests share ---------------------------------------------
// Set: a request asks for its file; clear: the file came with the menu answer.
bool TOLM_ask_prompt_flag();
void TOLM_set_prompt_flag(bool set);
// The menu screen is shown (option 0 turns it off); requests pause only while it is.
bool TOLM_ask_menu_shown();
void TOLM_set_menu_shown(bool shown);
