// The dialogues of the main menu: the output device, the current directory and the
// edit request.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/child/child_args.h"
#include "frontend/child/command_words.h"
#include "frontend/menu/menu.h"
#include "frontend/requests/requests.h"
#include "services/cmsg/cmsg.h"
#include "services/dirs/cfi_dir.h"
#include "services/module_format/module_format.h"
#include "services/names/cfi_names.h"
#include "services/proc/proc.h"

namespace {

constexpr int32_t CURRENT_DIRECTORY = 1;
constexpr int32_t NO_TYPE = 0;
constexpr int32_t SPAWN_EDITOR_AND_WAIT = 5;
constexpr int32_t FIRST_DEVICE = TOLM_DEVICE_CRT;
constexpr int32_t LAST_DEVICE = TOLM_DEVICE_NULL;

void print_device_choices(int32_t style) {
  TOLM_print_empty_lines(3);
  std::fputs("OUTPUT SELECTION\n", stdout);
  TOLM_print_empty_lines(2);
  if (style == TOLM_STYLE_MAIN) std::fputs("1) SCREEN (CRT)\n", stdout);
  std::printf("%d) LINE PRINTER (LP)\n", style == TOLM_STYLE_MAIN ? 2 : 1);
  std::printf("%d) FILE\n", style == TOLM_STYLE_MAIN ? 3 : 2);
  std::printf("%d) SUPPRESS OUTPUT (NULL)\n", style == TOLM_STYLE_MAIN ? 4 : 3);
  TOLM_print_empty_lines(2);
}

// The editor setting as the program and the arguments that go before the file: the
// setting whole when it is the path of an existing file (a path with blanks keeps
// working), else its words.
bool editor_words(const TOLM_text& editor, std::vector<std::string>* words, std::string* problem) {
  struct stat info {};
  if (std::strchr(editor.text, '/') != nullptr && stat(editor.text, &info) == 0 &&
      !S_ISDIR(info.st_mode)) {
    *words = {editor.text};
    return true;
  }
  if (!TOLM_split_command(editor.text, words, problem)) return false;
  if (words->empty() || words->front().empty()) {
    *problem = "it names no program";
    return false;
  }
  return true;
}

// "*ERROR* starting the editor" and the reason; both stay on the next screen.
void report_editor_failure(const std::string& reason) {
  TOLM_print_message("*ERROR* starting the editor\n" + reason + "\n");
}

// How an editor that did not end with status 0 ended, for the user; empty when it did.
std::string editor_failure(int32_t termination) {
  if (termination == PROC_UNKNOWN_TERMINATION) return {};  // nothing tells how it ended
  if (WIFEXITED(termination)) {
    const int code = WEXITSTATUS(termination);
    return code == 0 ? std::string() : "ended with exit status " + std::to_string(code);
  }
  if (WIFSIGNALED(termination)) return "was ended by signal " + std::to_string(WTERMSIG(termination));
  return "ended with status " + std::to_string(termination);
}

// The whole answer as a number; false when it is not one.
bool number_of(const TOLM_text& answer, long* number) {
  char* end = nullptr;
  *number = std::strtol(answer.text, &end, 10);
  return end != answer.text && *end == '\0';
}

}  // namespace

int32_t tolm_get_outdev(const int32_t* style, const int32_t* current, TOLM_text* file_name) {
  // The main menu numbers its choices from 1, the batch menu by device index.
  const int32_t offset = *style == TOLM_STYLE_MAIN ? 1 : 0;
  for (;;) {
    print_device_choices(*style);
    std::printf("Enter Selection [%d] ", static_cast<int>(*current + offset));
    TOLM_text answer;
    if (!TOLM_read_answer(&answer)) return *current;
    long choice = *current;
    long number = 0;
    if (answer.length > 0) choice = number_of(answer, &number) ? number - offset : -1;
    if (choice < FIRST_DEVICE || choice > LAST_DEVICE) {
      std::fputs("\n*ERROR* Illegal option try again\n", stdout);
      continue;
    }
    if (choice == TOLM_DEVICE_FILE) {
      TOLM_print_empty_lines(2);
      TOLM_ask_replacement("Enter file name", file_name);
    }
    return static_cast<int32_t>(choice);
  }
}

void tolm_chg_dir(const TOLM_text* directory, TOLM_text* parameter) {
  for (;;) {
    TOLM_text answer = *parameter;
    if (answer.length == 0) {
      std::printf("Enter new directory [%s] ", TOLM_shown_directory(*directory).c_str());
      if (!TOLM_read_answer(&answer)) return;
    }
    if (answer.length == 0) return;
    const CMSG spec = TOLM_cmsg_of(answer);
    int32_t status = 0;
    fm1610_(&CURRENT_DIRECTORY, &spec, &status);
    if (status >= 0) return;
    *parameter = TOLM_text{};
    std::printf("\n\n*ERROR* Directory access failure: %s\n\n\n", TOLM_status_text(status).c_str());
  }
}

void tolm_edit(TOLM_text* file, const TOLM_text* editor) {
  TOLM_print_empty_lines(1);
  if (TOLM_ask_prompt_flag()) {
    std::printf("Enter file [%s] ", file->text);
    TOLM_text answer;
    if (!TOLM_read_answer(&answer) || TOLM_is_quit(answer)) return;
    if (answer.length > 0) *file = answer;
  }
  std::vector<std::string> words;
  std::string problem;
  if (!editor_words(*editor, &words, &problem)) {
    report_editor_failure("The editor setting " + std::string(editor->text) + ": " + problem);
    return;
  }
  // A new file is a source: the editor gets the name with the source extension, while
  // the current file keeps the name as typed.
  CMSG name = TOLM_cmsg_of(*file);
  int32_t status = 0;
  fm1500_(&name, &NO_TYPE, &status);
  if (status == 1) {
    CMSG with_extension{};
    fm1820_(&name, &MODULE_SOURCE_TYPE, &with_extension, &status);
    if (status >= 0) name = with_extension;
  }
  TOLM_argument_list arguments;
  for (size_t i = 1; i < words.size(); ++i) arguments.add_word(words[i].c_str());
  arguments.add_file(name);
  if (arguments.status() < 0) {
    report_editor_failure("The file name and the editor's words do not fit a command line");
    return;
  }
  CMSG program{};
  if (CMSG_convert_c_to_cmsg(words[0].c_str(), &program) != 0) program.length = L_SPEC + 1;  // refused
  const CMSG no_batch_text{};
  int32_t process_id = 0;
  int32_t exit_value = 0;
  fm2300_(&SPAWN_EDITOR_AND_WAIT, &program, &no_batch_text, &process_id, &exit_value, &status);
  if (status < 0) {
    report_editor_failure("The editor " + words[0] + " cannot be started: " + TOLM_status_text(status));
    return;
  }
  // The editor may have failed without a word on the screen that the menu now covers.
  const std::string failure = editor_failure(PROC_ask_termination_status(process_id));
  fm2301_(&process_id, &status);
  if (!failure.empty()) TOLM_print_message("*ERROR* The editor " + words[0] + " " + failure + "\n");
}
