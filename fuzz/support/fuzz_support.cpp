/*
 * Gives fuzz targets a process and a per-input life cycle. FUZZ_start_process runs once and sets
 * the scratch and start directories that the rest relies on. Each input then goes through
 * FUZZ_start_input, file writes, the target's body under FUZZ_run_catching, and FUZZ_end_input.
 * Services are stopped at both ends of an input, so state is cleared even before the first one.
 */
#include "support/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error/error.h"
#include "core/error/error_state.h"
#include "core/fpe/fpe.h"
#include "core/mach/mach.h"
#include "core/mem/sm.h"
#include "services/cfi/cfi_layer.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/fm/fm.h"
#include "services/listing/listing.h"
#include "services/state/state.h"
#include "services/ud/ud.h"
#include "services/ui/uistubs.h"
#include "services/vfm/vfm.h"
#include "services/wf/wf.h"

namespace {

std::string scratch;
std::string start_directory;  // the process's working directory at start

// The sanitizers' settings survive the reduced environment, so children of a fork-mode
// run get them too.
constexpr const char* FUZZ__kept_variables[] = {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The values are copied into strings before clearenv, because getenv's pointers refer to the
// environment being cleared. The scratch directory must exist by now, as three variables take its
// name.
void FUZZ__reduce_environment() {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const char* name : FUZZ__kept_variables) {
    if (const char* value = std::getenv(name)) kept.emplace_back(name, value);
  }
  clearenv();
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
  setenv("HOME", scratch.c_str(), 1);
  setenv("KORA_TMP_DIR", scratch.c_str(), 1);
  setenv("cwd", scratch.c_str(), 1);  // the file layer's current directory
}

void FUZZ__remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

void FUZZ__empty_scratch() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Opened on the first call and handed out again for later inputs, so a long run does not open one
// stream per input.
FILE* FUZZ__null_log() {
  static FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

// The fuzzer's own paths, made absolute: corpus folders and files, and where crashes go
// (the start directory when none is given).
std::string FUZZ__absolute(const std::string& path) {
  return path.empty() || path[0] == '/' ? path : start_directory + "/" + path;
}

// With start directory /work, "corpus" becomes /work/corpus, while "-runs=10" passes unchanged.
// The vectors are static because the new argv points into them after this function returns.
void FUZZ__make_paths_absolute(int* argc, char*** argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  bool artifact_prefix = false;
  for (int k = 0; k < *argc; ++k) {
    std::string word = (*argv)[k];
    const size_t equals = word.find('=');
    // Word 0, the program's own name, is left as given.
    if (k > 0 && word[0] != '-') {
      word = FUZZ__absolute(word);
    } else if (equals != std::string::npos &&
               (word.starts_with("-artifact_prefix=") || word.starts_with("-exact_artifact_path="))) {
      artifact_prefix = true;
      word = word.substr(0, equals + 1) + FUZZ__absolute(word.substr(equals + 1));
    }
    words.push_back(word);
  }
  if (!artifact_prefix) words.push_back("-artifact_prefix=" + start_directory + "/");
  // Pointers are taken only once words is complete: a later push_back could move the strings and
  // leave them dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
}

// The error module and the storage manager go last here and come first in FUZZ_start_input. This
// also runs before the first input, when most of these services have not been started yet.
void FUZZ__stop_services() {
  LIST__reset_device();
  UI__reset_methods();
  CFI__reset_module();
  UD__reset_module();
  wf_stop();
  FM__reset_module();
  vfmFreeAll();
  ENV__reset_module();
  CMSG__reset_module();
  ERROR__reset_module();
  SM__reset_module();
}

int32_t FUZZ__drop_line(int32_t, const char*) { return 0; }

}  // namespace

void FUZZ_start_process(int* argc, char*** argv) {
  // A non-empty scratch marks the process as started, so a second call changes nothing.
  if (!scratch.empty()) return;
  // Must come before the paths are made absolute, since they are built on it.
  start_directory = std::filesystem::current_path().string();
  FUZZ__make_paths_absolute(argc, argv);
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/velt-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("velt fuzz: scratch directory");
    std::abort();
  }
  // mkdtemp has replaced the XXXXXX in place, so pattern now holds the real directory name.
  scratch = pattern;
  std::atexit(FUZZ__remove_scratch);
  FUZZ__reduce_environment();
  MACH_init_module();
  fpinit_();
  SM_init_module();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FUZZ_start_process(argc, argv);
  return 0;
}

const std::string& FUZZ_scratch_directory() { return scratch; }

void FUZZ_start_input() {
  // Services stop before the scratch directory is emptied, so files they hold there are let go
  // first.
  FUZZ__stop_services();
  FUZZ__empty_scratch();
  ERROR_init_module_no_log_file();
  ERROR__restore_signal_handlers();
  ERROR_set_traceback(0);
  ERROR_system_log = FUZZ__null_log();
  SM_init_module();
  CMSG_init_module();
  ENV_init_module();
  int32_t status = 0;
  fm1900_(&status);
  wf_start();
  vant_init();
}

void FUZZ_end_input() {
  FUZZ__stop_services();
  if (chdir(start_directory.c_str()) != 0) std::abort();
}

void FUZZ_write_file(const std::string& name, FUZZ_bytes bytes) {
  const std::string path = scratch + "/" + name;
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A short write counts as failure, so a target never runs on part of its input. An empty input
  // passes, with 0 bytes written of 0.
  if (descriptor < 0 ||
      write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("velt fuzz: writing the input");
    std::abort();
  }
  close(descriptor);
}

void FUZZ_open_listing() {
  // The dropping method is set before the device is selected and opened, so it is in place for the
  // first line.
  UI_set_list_methods(UI_default_flush, FUZZ__drop_line);
  const int32_t kind = LIST_KIND_CONSOLE;
  const CMSG none{};
  const int32_t mode = LIST_MODE_NEW;
  int32_t status = 0;
  list_device_select(&kind, &none, &mode, &status);
  list_device_open(&status);
}

void FUZZ_close_listing() { list_device_close(); }

// The one static jump buffer means calls must not nest: an inner call would overwrite the outer
// one's return point. The jump also skips destructors in body's frames, so body should keep
// nothing there that needs one.
int32_t FUZZ_run_catching(FUZZ_body body, void* context) {
  // volatile: the handle must survive the long jump.
  static jmp_buf jump;
  volatile int32_t handle =
      ERROR_set_escape_handler(ERROR_longjump_handler, reinterpret_cast<intptr_t>(&jump));
  if (setjmp(jump) != 0) return ERROR_ask_failure_code();
  body(context);
  ERROR_cancel_handler(handle);
  return 0;
}

void FUZZ_fail_on_raise(int32_t number) {
  char file[ERROR_FILE_NAME_SIZE];
  char message[ERROR_MESSAGE_SIZE];
  int32_t line = 0;
  ERROR_ask_last_error(file, &line, message);
  std::fprintf(stderr, "velt fuzz: input raised %d at line %d of %s: %s\n", number, line, file, message);
  std::abort();
}

// The parts are views into data, which must outlive them. "A@@vei@@B" gives "A" and "B"; a marker
// at the end adds an empty last part, and empty data gives one empty part, so front() and back()
// are valid. The marker must not be empty, or the search would never advance.
std::vector<FUZZ_bytes> FUZZ_split(FUZZ_bytes data, std::string_view marker) {
  std::vector<FUZZ_bytes> parts;
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  size_t start = 0;
  for (size_t at; (at = text.find(marker, start)) != std::string_view::npos; start = at + marker.size()) {
    parts.push_back(data.subspan(start, at - start));
  }
  parts.push_back(data.subspan(start));
  return parts;
}
