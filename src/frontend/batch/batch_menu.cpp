// The batch menu loop and the submit dialogue.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/batch/batch.h"
#include "frontend/menu/menu.h"
#include "frontend/requests/requests.h"
#include "services/names/cfi_names.h"
#include "services/proc/proc.h"

namespace {

constexpr int32_t NO_TYPE = 0;
constexpr int32_t IS_WILDCARD = 1;
constexpr const char* operation_names[] = {"COMPILE", "LINK", "COMPILE & LINK", "RUN"};

// The state of one visit of the batch menu.
struct BatchState {
  char option = '1';
  int32_t device = TOLM_DEVICE_FILE;
  int32_t operation = TOLM_BATCH_RUN;
  TOLM_text batch_file{};
  TOLM_text output_file = TOLM_text_of("velt.out");
  TOLM_text pattern = TOLM_text_of("*.ve*");
  TOLM_text queue{};
  TOLM_text job_number{};
  TOLM_text directory{};
};

void print_batch_screen(const BatchState& state, const TOLM_text& editor) {
  TOLM_print_empty_lines(4);
  std::fputs("                      TOLMA BATCH\n", stdout);
  std::fputs("                      -----------\n", stdout);
  TOLM_print_empty_lines(3);
  std::printf("1) sUbmit operation                  6) send Output to [%s]\n\n",
              TOLM_device_name(state.device, state.output_file, ""));
  std::fputs("2) List queue                        7) chAnge queue\n\n", stdout);
  std::fputs("3) change Directory                  8) Edit \n\n", stdout);
  std::printf("4) liSt directory                    9) change ediTor [%s]\n\n", editor.text);
  std::fputs("5) cancel Job                        q) Quit (return to main menu)\n", stdout);
  TOLM_print_empty_lines(3);
  std::printf("DIR = %s\n", TOLM_shown_directory(state.directory).c_str());
  TOLM_repeat_messages();
  std::printf("\nEnter option: [%c] ", state.option);
}

void pause_after(const char* lines_before_return) {
  std::fputs(lines_before_return, stdout);
  std::fputs("<RETURN>", stdout);
  TOLM_pause();
}

void show_queue() {
  int32_t status = 0;
  l0732_(&status);
}

void cancel_job(BatchState& state) {
  show_queue();
  std::printf("\n\nPlease enter bid number to cancel <%s> ", state.job_number.text);
  TOLM_text answer;
  if (!TOLM_read_answer(&answer)) return;
  if (answer.length > 0) state.job_number = answer;
  // Batch jobs cannot be cancelled here; the refusal is not shown.
  const int32_t job = static_cast<int32_t>(std::strtol(state.job_number.text, nullptr, 10));
  int32_t status = 0;
  fm2342_(&job, &status);
  pause_after("\n\n");
}

void change_directory(BatchState& state, const TOLM_text& answer) {
  char option = 0;
  TOLM_text parameter{};
  TOLM_split_answer(answer, &option, &parameter);
  tolm_chg_dir(&state.directory, &parameter);
}

void list_directory(BatchState& state) {
  if (!TOLM_ask_replacement("List files", &state.pattern)) return;
  TOLM_text unused;
  tolm_get_list(&TOLM_LIST_SCREEN, &state.pattern, &unused);
}

void act_on_option(BatchState& state, const TOLM_text& answer, TOLM_text* editor) {
  switch (std::tolower(static_cast<unsigned char>(state.option))) {
    case '1':
    case 'u':
      state.operation = tolm_submit(&state.operation, &state.batch_file, &state.device,
                                    &state.output_file, &state.queue, &state.job_number);
      break;
    case '2':
    case 'l':
      show_queue();
      pause_after("\n");
      break;
    case '3':
    case 'd': change_directory(state, answer); break;
    case '4':
    case 's': list_directory(state); break;
    case '5':
    case 'j': cancel_job(state); break;
    case '6':
    case 'o': state.device = tolm_get_outdev(&TOLM_STYLE_BATCH, &state.device, &state.output_file); break;
    case '7':
    case 'a':
      TOLM_print_empty_lines(1);
      TOLM_ask_replacement("Enter new queue", &state.queue);
      break;
    case '8':
    case 'e': tolm_edit(&state.batch_file, editor); break;
    case '9':
    case 't':
      TOLM_print_empty_lines(1);
      TOLM_ask_replacement("Enter new editor", editor);
      break;
    case 'q': break;
    default: TOLM_print_message("Invalid Option\n");
  }
}

// The operation chosen (0 to 3). False when the submission ends here: q gives RUN, end
// of input the current operation.
bool choose_operation(int32_t current, int32_t* chosen) {
  for (;;) {
    TOLM_print_empty_lines(3);
    std::fputs("OPERATION SELECTION\n", stdout);
    TOLM_print_empty_lines(2);
    for (int i = 0; i < 4; ++i) std::printf("%d) %s\n", i + 1, operation_names[i]);
    TOLM_print_empty_lines(2);
    std::printf("Enter Option 1-4 [%s] ", operation_names[current]);
    TOLM_text answer;
    if (!TOLM_read_answer(&answer)) return false;
    if (answer.text[0] == 'q' || answer.text[0] == 'Q') {
      *chosen = TOLM_BATCH_RUN;
      return false;
    }
    char* end = nullptr;
    const long number = answer.length == 0 ? current + 1 : std::strtol(answer.text, &end, 10);
    if ((end == nullptr || *end == '\0') && number >= 1 && number <= 4) {
      *chosen = static_cast<int32_t>(number - 1);
      return true;
    }
    std::fputs("\n*ERROR* Illegal option try again\n", stdout);
  }
}

// Asks for the job's file until a plain name is given. False when cancelled or at end
// of input.
bool choose_batch_file(TOLM_text* batch_file) {
  for (;;) {
    std::printf("Filename [%s] ", batch_file->text);
    TOLM_text answer;
    if (!TOLM_read_answer(&answer) || TOLM_is_quit(answer)) return false;
    if (answer.length > 0) *batch_file = answer;
    const CMSG name = TOLM_cmsg_of(*batch_file);
    int32_t status = 0;
    fm1802_(&name, &NO_TYPE, &status);
    if (status == 0) return true;
    std::fputs(status == IS_WILDCARD ? "\nWildcards not allowed in batch processing ***TRY AGAIN***\n"
                                     : "\nIllegal file name ***TRY AGAIN***\n",
               stdout);
    pause_after("\n");
    if (TOLM_input_ended()) return false;
  }
}

// "Is this a list" until answered (an empty answer keeps "NO"); false at end of input.
bool ask_is_list(bool* is_list) {
  for (;;) {
    std::fputs("\nIs this a list [NO] ", stdout);
    TOLM_text typed;
    if (!TOLM_read_answer(&typed)) return false;
    const char first = typed.length == 0 ? 'N' : typed.text[0];
    if (first == 'N' || first == 'n' || first == 'Y' || first == 'y') {
      *is_list = first == 'Y' || first == 'y';
      return true;
    }
    std::fputs("\nBAD INPUT *TRY AGAIN*\n", stdout);
  }
}

}  // namespace

int32_t tolm_submit(const int32_t* operation, TOLM_text* batch_file, const int32_t* device,
                    const TOLM_text* device_name, const TOLM_text* queue, TOLM_text* job_number) {
  int32_t chosen = *operation;
  if (!choose_operation(*operation, &chosen)) return chosen;
  if (!choose_batch_file(batch_file)) return chosen;
  bool is_list = false;
  if (chosen != TOLM_BATCH_RUN && !ask_is_list(&is_list)) return chosen;
  const int32_t list_flag = is_list ? VELTBA_LIST_FILE : VELTBA_ONE_PROGRAM;
  const CMSG queue_name = TOLM_cmsg_of(*queue);
  vdsub_(&chosen, batch_file, job_number, device, device_name, &queue_name, &list_flag);
  TOLM_print_empty_lines(1);
  const std::string& refusal = TOLM_job_refusal();
  TOLM_print_message(refusal.empty() ? std::string(operation_names[chosen]) + " of " + batch_file->text +
                                           " started in the background\nIts error messages go to " +
                                           TOLM_job_errors() + "\n"
                                     : "*ERROR* batch job not started: " + refusal + "\n");
  if (job_number->length > 0) {
    std::printf("JOB BID = %s\n", job_number->text);
    pause_after("\n");
  }
  return chosen;
}

void tolm_batch(TOLM_text* editor) {
  BatchState state;
  while (state.option != 'q' && state.option != 'Q') {
    state.directory = TOLM_current_directory();
    print_batch_screen(state, *editor);
    TOLM_text answer;
    if (!TOLM_read_answer(&answer)) return;
    if (answer.length > 0) state.option = answer.text[0];
    act_on_option(state, answer, editor);
  }
}
