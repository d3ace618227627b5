// Batch jobs: the job record filled from a submission, the job's command line and its
// start in the background, and the queue listing.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/batch/batch.h"
#include "frontend/child/child_args.h"
#include "frontend/requests/requests.h"
#include "services/cfi/cfi.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/proc/proc.h"

VELTBA_job veltba{};

namespace {

constexpr int32_t NO_TYPE = 0;
constexpr int32_t TEXT_TYPE = 79;
constexpr int32_t ACCESS_READ = 1;
constexpr int32_t KEEP = 0;
constexpr int32_t SPAWN_IN_ROOT_START_ONLY = 101;
constexpr int32_t SPAWN_AS_GIVEN_START_ONLY = 103;
constexpr int32_t NOT_DONE = 1;
constexpr int32_t NO_HOME = 4;
constexpr int32_t QUEUE_FAILED = 2;
constexpr int32_t SHORT_LINE = 80;

// The error stream of a job whose listing goes to no file of its own.
constexpr const char* JOB_ERRORS_FILE = "veltbatch.err";

std::string job_refusal;
std::string job_errors;

// Keeps the reason why no job was started; the status.
int32_t refuse(int32_t status, const std::string& reason) {
  job_refusal = reason;
  return status;
}

std::string text_of(const CMSG& text) { return TOLM_text_of_cmsg(text).text; }

void set_job_text(VELTBA_text* field, const char* text, int32_t length) {
  if (length < 0) length = 0;
  if (length > VELTBA_TEXT_ROOM) length = VELTBA_TEXT_ROOM;
  std::memcpy(field->text, text, static_cast<size_t>(length));
  field->length = length;
}

int32_t device_code_of(int32_t device) {
  switch (device) {
    case TOLM_DEVICE_LP: return VELTBA_DEVICE_LP;
    case TOLM_DEVICE_FILE: return VELTBA_DEVICE_OSFILE;
    case TOLM_DEVICE_NULL: return VELTBA_DEVICE_NULL;
    default: return VELTBA_DEVICE_NONE;
  }
}

int32_t record_operation_of(int32_t operation) {
  switch (operation) {
    case TOLM_BATCH_COMPILE: return VELTBA_COMPILE;
    case TOLM_BATCH_LINK: return VELTBA_LINK;
    case TOLM_BATCH_COMPILE_LINK: return VELTBA_COMPILE_LINK;
    default: return VELTBA_RUN;
  }
}

void add_operation(TOLM_argument_list& arguments) {
  if (veltba.operation == VELTBA_COMPILE || veltba.operation == VELTBA_COMPILE_LINK)
    arguments.add_switch("comp");
  if (veltba.operation == VELTBA_LINK || veltba.operation == VELTBA_COMPILE_LINK)
    arguments.add_switch("link");
  if (veltba.operation == VELTBA_RUN) arguments.add_switch("run");
}

// The device switches; false when the device needs a name and has none.
bool add_device(TOLM_argument_list& arguments) {
  const char* named_device = nullptr;
  switch (veltba.device_code) {
    case VELTBA_DEVICE_LP: arguments.add_switch("dev", "LP"); return true;
    case VELTBA_DEVICE_REMOTE: named_device = "REMOTE"; break;
    case VELTBA_DEVICE_KOFILE: named_device = "KOFILE"; break;
    case VELTBA_DEVICE_OSFILE: named_device = "OSFILE"; break;
    case VELTBA_DEVICE_NULL: arguments.add_switch("dev", "NULL"); return true;
    case VELTBA_DEVICE_LOGFILE: arguments.add_switch("dev", "LOGFILE"); return true;
    default: return true;
  }
  if (veltba.device_name.length <= 0) return false;
  arguments.add_switch("dev", named_device);
  arguments.add_switch("name", TOLM_cmsg_of(veltba.device_name));
  return true;
}

// Where the job's error stream goes, as the user names it: its listing file, or beside
// it (in the job's directory) for a listing on the console, the printer or nowhere.
std::string job_errors_name() {
  if (veltba.device_code == VELTBA_DEVICE_OSFILE) return text_of(TOLM_cmsg_of(veltba.device_name));
  return JOB_ERRORS_FILE;
}

// The program of the job and its spawn mode; false when a run has no KO_IMAGE.
bool job_program(CMSG* program, int32_t* mode) {
  if (veltba.operation != VELTBA_RUN) {
    int32_t status = 0;
    velt_ftn_find_vant_image_(program, &status);
    *mode = SPAWN_AS_GIVEN_START_ONLY;
    return true;
  }
  const char* image = ENV_translate_variable("KO_IMAGE");
  if (image == nullptr || CMSG_convert_c_to_cmsg(image, program) != 0) return false;
  *mode = SPAWN_IN_ROOT_START_ONLY;
  return true;
}

// One line of the queue listing after a blank: a short line as it is, a longer one in
// a field of L_SPEC characters.
void print_queue_line(const char* line, int32_t length) {
  if (length < SHORT_LINE) {
    std::printf(" %.*s\n", static_cast<int>(length), line);
  } else {
    std::printf(" %-132.*s\n", static_cast<int>(length < L_SPEC ? length : L_SPEC), line);
  }
}

}  // namespace

void vdsub_(const int32_t* operation, const TOLM_text* file, TOLM_text* job_number, const int32_t* device,
            const TOLM_text* device_name, const CMSG* queue, const int32_t* list_flag) {
  set_job_text(&veltba.file, file->text, file->length);
  set_job_text(&veltba.device_name, device_name->text, device_name->length);
  set_job_text(&veltba.queue, queue->text, CMSG_bounded_length(*queue));
  veltba.list_flag = *list_flag;
  veltba.device_code = device_code_of(*device);
  veltba.operation = record_operation_of(*operation);
  veltba.second_file_flag = VELTBA_NO_SECOND_FILE;
  const TOLM_text directory = TOLM_current_directory();
  set_job_text(&veltba.directory, directory.text, directory.length);
  int32_t status = 0;
  l0721_(job_number, &status);
}

void l0721_(TOLM_text* job_number, int32_t* status) {
  *status = 0;
  job_refusal.clear();
  job_errors.clear();
  if (veltba.file.length <= 0) {
    *status = refuse(NOT_DONE, "no file was given");
    return;
  }
  static constexpr int32_t current = 1;
  CMSG directory{};
  fm1600_(&current, &directory, status);
  if (*status < 0) {
    refuse(*status, "the current directory cannot be had: " + TOLM_status_text(*status));
    return;
  }
  *status = 0;
  TOLM_argument_list arguments;
  arguments.add_switch("dir", directory);
  add_operation(arguments);
  if (!add_device(arguments)) {
    *status = refuse(NOT_DONE, "the output device needs a name");
    return;
  }
  if (veltba.log_mode == VELTBA_LOG_DEFAULT) arguments.add_switch("log", "veltbatch.log");
  if (veltba.log_mode == VELTBA_LOG_FILE) arguments.add_switch("log", TOLM_cmsg_of(veltba.log_file));
  if (veltba.list_flag == VELTBA_LIST_FILE) arguments.add_switch("list");
  arguments.add_file(TOLM_cmsg_of(veltba.file));
  if (veltba.second_file_flag == VELTBA_SECOND_FILE) arguments.add_file(TOLM_cmsg_of(veltba.second_file));
  CMSG program{};
  int32_t mode = 0;
  if (!job_program(&program, &mode)) {
    *status = refuse(NOT_DONE, "KO_IMAGE names no program to run");
    return;
  }
  // A job whose command line did not fit is not started: it would run another request.
  if (arguments.status() < 0) {
    refuse(arguments.status(), "its command line does not fit: " + TOLM_status_text(arguments.status()));
    return;
  }
  const CMSG batch_text = TOLM_cmsg_of(veltba.queue);
  CMSG path{};
  int32_t start_status = 0;
  fmSpawnCommand(&mode, &program, &batch_text, &path, &start_status);
  if (start_status < 0) {
    refuse(start_status, "KORA_ROOT_DIR names no directory to run " + text_of(program) + " from");
    return;
  }
  // The job outlives this menu: its messages must not land on the menu's screen.
  const std::string errors_name = job_errors_name();
  const std::string errors_path =
      errors_name.front() == '/' ? errors_name : text_of(directory) + "/" + errors_name;
  start_status = PROC_set_detached_errors(errors_path.c_str());
  if (start_status < 0) {
    refuse(start_status, "its error stream cannot go to " + errors_path + ": " + TOLM_status_text(start_status));
    return;
  }
  int32_t process_id = 0;
  int32_t exit_value = 0;
  fm2300_(&mode, &program, &batch_text, &process_id, &exit_value, &start_status);
  PROC_set_detached_errors(nullptr);
  if (start_status < 0) {
    refuse(start_status, text_of(path) + ": " + TOLM_status_text(start_status));
    return;
  }
  job_errors = errors_name;
  char number[16] = {};
  if (process_id != 0) std::snprintf(number, sizeof number, "%d", static_cast<int>(process_id));
  *job_number = TOLM_text_of(number);
}

const std::string& TOLM_job_refusal() { return job_refusal; }

const std::string& TOLM_job_errors() { return job_errors; }

void l0732_(int32_t* status) {
  *status = NOT_DONE;
  const char* home = ENV_translate_variable("HOME");
  if (home == nullptr) {
    *status = NO_HOME;
    return;
  }
  CMSG unique{};
  fm1811_(&unique, status);
  if (*status < 0) return;
  CMSG home_directory{};
  if (CMSG_convert_c_to_cmsg(home, &home_directory) != 0) {
    *status = CFI_FILESPEC_TOO_LONG;
    return;
  }
  CMSG listing_file{};
  fm1860_(&home_directory, &TEXT_TYPE, &unique, &listing_file, status);
  if (*status < 0) return;
  fm2361_(&listing_file, status);
  if (*status > 1) {
    *status = QUEUE_FAILED;
    return;
  }
  int32_t channel = 0;
  fm1010_(&listing_file, &ACCESS_READ, &TEXT_TYPE, &channel);
  if (channel < 0) {
    *status = channel;
    return;
  }
  std::fputs(" \n  QUEUE LISTING\n --------------- \n", stdout);
  for (;;) {
    char line[L_SPEC + 1];
    int32_t length = 0;
    fm1110_(&channel, &length, line, status);
    if (*status < 0) break;
    print_queue_line(line, length);
  }
  // Nothing here made the file (there is no queue to fill it), so it is left in place.
  fm1400_(&channel, &KEEP, status);
}
