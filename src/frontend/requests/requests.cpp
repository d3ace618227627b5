// Compile and link requests: the program asked for, the vant command line built from
// the request, and vant run in the same console and waited for.
#include "frontend/requests/requests.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/error/error.h"
#include "frontend/child/child_args.h"
#include "services/cfi/cfi.h"
#include "services/dirs/cfi_dir.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/install/install.h"
#include "services/proc/proc.h"
#include "services/startup/startup.h"

namespace {

constexpr int32_t NO_TYPE = 0;
constexpr int32_t SPAWN_AS_GIVEN_AND_WAIT = 3;
constexpr int32_t IS_WILDCARD = 1;

// Asks for the program while the prompt flag is set, until the name is valid. False
// when the request is cancelled (q) or input ends; *wildcard tells a pattern.
bool settle_program_name(int32_t operation, TOLM_text* file, bool* wildcard) {
  for (;;) {
    if (TOLM_ask_prompt_flag()) {
      std::printf("%s [%s] ", operation == TOLM_COMPILE ? "Compile" : "Link", file->text);
      TOLM_text answer;
      if (!TOLM_read_answer(&answer) || TOLM_is_quit(answer)) return false;
      if (answer.length > 0) *file = answer;
    }
    const CMSG name = TOLM_cmsg_of(*file);
    int32_t status = 0;
    fm1802_(&name, &NO_TYPE, &status);
    if (status >= 0) {
      *wildcard = status == IS_WILDCARD;
      return true;
    }
    std::fputs("\nIllegal file name ***TRY AGAIN***\n\n", stdout);
    TOLM_set_prompt_flag(true);
  }
}

// An existing listing file is overwritten (deleted now) or kept as the user says.
// False when input ends.
bool settle_output_file(const TOLM_text& output_file) {
  const CMSG spec = TOLM_cmsg_of(output_file);
  int32_t status = 0;
  fm1500_(&spec, &NO_TYPE, &status);
  if (status != 0) return true;
  TOLM_text answer = TOLM_text_of("Y");
  for (;;) {
    std::printf("\nOutput file already exists, overwrite? [%s] ", answer.text);
    TOLM_text typed;
    if (!TOLM_read_answer(&typed)) return false;
    if (typed.length > 0) answer = typed;
    const char first = typed.length > 0 ? typed.text[0] : 'Y';
    if (first == 'N' || first == 'n') return true;
    if (first == 'Y' || first == 'y') {
      fm1510_(&spec, &NO_TYPE, &status);
      return true;
    }
    std::fputs("\nBAD INPUT *TRY AGAIN*\n", stdout);
  }
}

// What a request gives vant besides the file argument.
struct VantRequest {
  int32_t operation;
  const TOLM_text& directory;
  int32_t device;
  const TOLM_text& output_file;
  int32_t errors_only;
  const char* list_answer;
};

// The vant command line of the request; its status.
int32_t build_command_line(const VantRequest& request, const CMSG& file) {
  TOLM_argument_list arguments;
  arguments.add_switch(request.operation == TOLM_COMPILE ? "c" : "l");
  arguments.add_switch("dir", TOLM_cmsg_of(request.directory));
  switch (request.device) {
    case TOLM_DEVICE_LP: arguments.add_switch("dev", "LP"); break;
    case TOLM_DEVICE_FILE:
      arguments.add_switch("dev", "osfile");
      arguments.add_switch("n", TOLM_cmsg_of(request.output_file));
      break;
    case TOLM_DEVICE_NULL: arguments.add_switch("dev", "NULL"); break;
    default: break;
  }
  if (request.errors_only) arguments.add_switch("e");
  if (request.list_answer[0] == 'Y') arguments.add_switch("list");
  arguments.add_file(file);
  return arguments.status();
}

void set_list_answer(char* list_answer, const char* value) {
  std::memcpy(list_answer, value, TOLM_LIST_ANSWER_LENGTH);
}

void run_vant(const CMSG& image) {
  std::fputs("\nWorking...\n\n", stdout);
  std::fflush(stdout);
  const CMSG no_batch_text{};
  int32_t process_id = 0;
  int32_t exit_value = 0;
  int32_t status = 0;
  fm2300_(&SPAWN_AS_GIVEN_AND_WAIT, &image, &no_batch_text, &process_id, &exit_value, &status);
  if (status < 0) std::fputs("Execution of vant failed!\n", stdout);
}

// Settles an existing listing file, then runs vant on the file argument. False when
// input ended on the way.
bool run_request(const CMSG& image, const VantRequest& request, const CMSG& file) {
  if (request.device == TOLM_DEVICE_FILE && !settle_output_file(request.output_file)) return false;
  if (build_command_line(request, file) == 0) {
    run_vant(image);
  } else {
    std::fputs("Execution of vant failed!\n", stdout);
  }
  return true;
}

// The temporary list file of a wildcard request (which a signal that ends tolma
// removes, tolm_get_list): removed when the request ends, and also when a raised error
// ends tolma during it (an interrupt typed at the overwrite prompt or while vant runs
// ends the program through the error module, which runs this handler before it exits).
class ListFileGuard {
 public:
  explicit ListFileGuard(TOLM_text* name)
      : name_(name), handler_(ERROR_set_escape_handler(remove, reinterpret_cast<intptr_t>(name))) {}
  ~ListFileGuard() {
    ERROR_cancel_handler(handler_);
    remove(0, reinterpret_cast<intptr_t>(name_));
  }
  ListFileGuard(const ListFileGuard&) = delete;
  ListFileGuard& operator=(const ListFileGuard&) = delete;

 private:
  static void remove(int32_t /*failure_code*/, intptr_t name_address) {
    auto* name = reinterpret_cast<TOLM_text*>(name_address);
    SYS_remove_on_terminate(nullptr);
    if (name->length == 0) return;
    const CMSG spec = TOLM_cmsg_of(*name);
    int32_t status = 0;
    fm1510_(&spec, &NO_TYPE, &status);
    *name = TOLM_text{};
  }

  TOLM_text* name_;
  int32_t handler_;
};

}  // namespace

const char* TOLM_device_name(int32_t device, const TOLM_text& output_file, const char* console_name) {
  switch (device) {
    case TOLM_DEVICE_LP: return "LP";
    case TOLM_DEVICE_FILE: return output_file.text;
    case TOLM_DEVICE_NULL: return "NULL";
    default: return console_name;
  }
}

void velt_ftn_find_vant_image_(CMSG* path, int32_t* status) {
  const char* base = ENV_translate_variable("KORA_BASE_DIR");
  const char* beside = INSTALL_ask_vant_program();
  const std::string image = base == nullptr && beside != nullptr
                                ? std::string(beside)
                                : std::string(base == nullptr ? "" : base) + "/koopen/vant";
  if (CMSG_convert_c_to_cmsg(image.c_str(), path) != 0) {
    path->length = 0;
    *status = CFI_FILESPEC_TOO_LONG;
    return;
  }
  fm1500_(path, &NO_TYPE, status);
}

void tolm_comp_link(const int32_t* operation, TOLM_text* file, const TOLM_text* directory,
                    const int32_t* device, const TOLM_text* output_file, const int32_t* errors_only,
                    char* list_answer) {
  CMSG image{};
  int32_t status = 0;
  velt_ftn_find_vant_image_(&image, &status);
  if (status != 0) {
    std::fputs("\n*ERROR* Cannot find VANT image, please call QSD [RETURN]", stdout);
    TOLM_pause();
    return;
  }
  bool wildcard = false;
  if (!settle_program_name(*operation, file, &wildcard)) return;
  const VantRequest request{*operation, *directory, *device, *output_file, *errors_only, list_answer};
  bool input_left = true;
  if (wildcard) {
    TOLM_text list_file{};
    const ListFileGuard removed_at_the_end(&list_file);
    // No list file, nothing to run: the failure has been shown.
    if (tolm_get_list(operation, file, &list_file) < 0) return;
    set_list_answer(list_answer, "YES");
    input_left = run_request(image, request, TOLM_cmsg_of(list_file));
    set_list_answer(list_answer, "NO ");
  } else {
    input_left = run_request(image, request, TOLM_cmsg_of(*file));
  }
  if (input_left && TOLM_ask_menu_shown()) {
    std::fputs("<RETURN> ", stdout);
    TOLM_pause();
  }
}
