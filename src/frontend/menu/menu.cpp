// The main menu loop: the screen, the option prompt and the action of each option.
#include "frontend/menu/menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frontend/batch/batch.h"
#include "frontend/requests/requests.h"
#include "services/cfi/cfi_layer.h"
#include "services/env/env.h"

namespace {

// The state of one session (the table of the main menu).
struct MenuState {
  char option = '1';
  int32_t device = TOLM_DEVICE_CRT;
  int32_t errors_only = 0;
  TOLM_text editor{};
  TOLM_text current_file{};
  TOLM_text output_file{};
  TOLM_text pattern{};
  TOLM_text directory{};
  char list_answer[TOLM_LIST_ANSWER_LENGTH] = {'N', 'O', ' '};
};

void print_menu_screen(const MenuState& state) {
  TOLM_print_empty_lines(4);
  std::fputs("           VElt Advanced Development Environment V2.0\n", stdout);
  std::fputs("           ------------------------------------------\n", stdout);
  TOLM_print_empty_lines(3);
  std::printf("1) Edit                              6) send Output to [%s]\n\n",
              TOLM_device_name(state.device, state.output_file, "CRT"));
  std::printf("2) Compile                           7) comPile listing [%s]\n\n",
              state.errors_only ? "ERRORS ONLY" : "ALL");
  std::printf("3) Link                              8) change ediTor [%s]\n\n", state.editor.text);
  std::fputs("4) change Directory                  9) tolma Batch\n\n", stdout);
  std::fputs("5) liSt directory                    0) turn Menu on/off\n\n", stdout);
  std::fputs("                         q) QUIT\n", stdout);
  TOLM_print_empty_lines(3);
  std::printf("DIR = %s\n", TOLM_shown_directory(state.directory).c_str());
}

// Options 1 to 3: a file typed after the option becomes the current file and is not
// asked for again.
void take_file_parameter(MenuState& state, const TOLM_text& parameter) {
  if (parameter.length == 0) return;
  state.current_file = parameter;
  TOLM_set_prompt_flag(false);
}

void list_directory(MenuState& state) {
  std::printf("List files [%s] ", state.pattern.text);
  TOLM_text answer;
  if (!TOLM_read_answer(&answer)) return;
  TOLM_print_empty_lines(3);
  if (answer.length > 0) state.pattern = answer;
  TOLM_text unused;
  tolm_get_list(&TOLM_LIST_SCREEN, &state.pattern, &unused);
}

void run_request(MenuState& state, int32_t operation) {
  tolm_comp_link(&operation, &state.current_file, &state.directory, &state.device, &state.output_file,
                 &state.errors_only, state.list_answer);
}

void act_on_option(MenuState& state, TOLM_text& parameter) {
  switch (std::tolower(static_cast<unsigned char>(state.option))) {
    case '1':
    case 'e':
      take_file_parameter(state, parameter);
      tolm_edit(&state.current_file, &state.editor);
      break;
    case '2':
    case 'c':
      take_file_parameter(state, parameter);
      run_request(state, TOLM_COMPILE);
      state.option = '3';
      break;
    case '3':
    case 'l':
      take_file_parameter(state, parameter);
      run_request(state, TOLM_LINK);
      break;
    case '4':
    case 'd': tolm_chg_dir(&state.directory, &parameter); break;
    case '5':
    case 's': list_directory(state); break;
    case '6':
    case 'o': state.device = tolm_get_outdev(&TOLM_STYLE_MAIN, &state.device, &state.output_file); break;
    case '7':
    case 'p': state.errors_only = !state.errors_only; break;
    case '8':
    case 't':
      TOLM_print_empty_lines(1);
      TOLM_ask_replacement("Enter new editor", &state.editor);
      break;
    case '9':
    case 'b':
      tolm_batch(&state.editor);
      state.directory = TOLM_current_directory();
      break;
    case '0':
    case 'm': TOLM_set_menu_shown(!TOLM_ask_menu_shown()); break;
    case 'q': break;
    default: TOLM_print_message("Invalid Option\n");
  }
}

bool is_quit_option(char option) { return option == 'q' || option == 'Q'; }

}  // namespace

TOLM_text TOLM_initial_editor() {
  static constexpr const char* variables[] = {"KORA_EDITOR", "VISUAL", "EDITOR"};
  for (const char* variable : variables) {
    const char* value = ENV_translate_variable(variable);
    if (value != nullptr && value[0] != '\0') return TOLM_text_of(value);
  }
  return TOLM_text_of("vi");
}

void tolm_main_() {
  MenuState state;
  state.editor = TOLM_initial_editor();
  state.errors_only = ENV_translate_variable("KORA_ERRONLY") != nullptr ? 1 : 0;
  state.current_file = TOLM_text_of("*");
  state.output_file = TOLM_text_of("velt.out");
  state.pattern = TOLM_text_of("*.ve*");
  TOLM_set_menu_shown(true);
  while (!is_quit_option(state.option) && !TOLM_input_ended()) {
    state.directory = TOLM_current_directory();
    if (TOLM_ask_menu_shown()) {
      print_menu_screen(state);
      TOLM_repeat_messages();
    }
    TOLM_forget_messages();
    TOLM_set_prompt_flag(true);
    TOLM_text parameter{};
    std::printf("\nEnter option: [%c] ", state.option);
    TOLM_text answer;
    if (!TOLM_read_answer(&answer)) break;
    if (answer.length > 0) TOLM_split_answer(answer, &state.option, &parameter);
    act_on_option(state, parameter);
  }
  int32_t status = 0;
  fm1901_(&status);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}
