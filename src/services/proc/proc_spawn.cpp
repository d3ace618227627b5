// Starting a child: the argument list becomes its argv word for word (no shell), it
// inherits the environment, the current directory and the three standard streams
// only. A start-only child is a background job: it runs under an intermediate process
// that ends at once, so it never becomes a zombie of ours, in a session of its own
// with its standard input from /dev/null, so that neither the hang-up of our terminal
// nor an interrupt typed at it reaches the job, and it never competes for our input.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mem/sm.h"
#include "services/cfi/cfi.h"
#include "services/proc/proc_internal.h"
#include "services/ud/ud.h"

extern char** environ;

namespace {

constexpr int32_t WAIT_FOR_END = 0;
constexpr int32_t START_ONLY = 1;
constexpr int32_t RECORD_AND_RETURN = 2;
constexpr int32_t LAST_WHERE = 5;
constexpr int FIRST_INHERITED_EXTRA = 3;  // descriptors from here on stay with the parent
constexpr int NO_DESCRIPTOR = -1;

// The file the error stream of start-only children goes to, or NO_DESCRIPTOR.
int detached_errors = NO_DESCRIPTOR;

bool valid_mode(int32_t mode) {
  return mode > 0 && mode % 100 <= LAST_WHERE && mode / 100 <= RECORD_AND_RETURN;
}

// Slot 0 takes the program path. A path that would read as an option is refused.
bool set_program(const CMSG* path) {
  if (path->length >= PROC_SLOT_SIZE || path->length <= 0 || path->text[0] == '-') return false;
  if (std::memchr(path->text, '\0', static_cast<size_t>(path->length)) != nullptr) return false;
  std::memcpy(PROC__arguments.slots[0], path->text, static_cast<size_t>(path->length));
  PROC__arguments.slots[0][path->length] = '\0';
  return true;
}

// Starts the program of slot 0 with the filled slots as argv; 0 or an errno value.
// A path without "/" is looked for along PATH.
int start_program(pid_t* process_id) {
  char* argv[PROC_SLOT_COUNT + 1];
  for (int32_t i = 0; i < PROC__arguments.count; ++i) argv[i] = PROC__arguments.slots[i];
  argv[PROC__arguments.count] = nullptr;

  posix_spawn_file_actions_t actions;
  int result = posix_spawn_file_actions_init(&actions);
  if (result != 0) return result;
  result = posix_spawn_file_actions_addclosefrom_np(&actions, FIRST_INHERITED_EXTRA);
  if (result == 0) {
    const char* program = argv[0];
    result = std::strchr(program, '/') == nullptr
                 ? posix_spawnp(process_id, program, &actions, nullptr, argv, environ)
                 : posix_spawn(process_id, program, &actions, nullptr, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

pid_t wait_for(pid_t process_id, int* termination) {
  pid_t waited = 0;
  do {
    waited = waitpid(process_id, termination, 0);
  } while (waited < 0 && errno == EINTR);
  return waited;
}

// In the intermediate process (only async-signal-safe calls): a new session, no
// controlling terminal, standard input from /dev/null, the error stream to its file when
// one is set. 0 or an errno value.
int leave_terminal() {
  if (setsid() < 0) return errno;
  if (detached_errors != NO_DESCRIPTOR && dup2(detached_errors, STDERR_FILENO) < 0) return errno;
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing < 0) return errno;
  const int result = dup2(nothing, STDIN_FILENO) < 0 ? errno : 0;
  if (nothing != STDIN_FILENO) close(nothing);
  return result;
}

// Starts the program from an intermediate process that exits as soon as the start is
// done and is reaped here; the program is then no child of ours. 0 when it started,
// else the errno value of the failure (the intermediate's exit code).
int start_detached() {
  const pid_t intermediate = fork();
  if (intermediate < 0) return errno;
  if (intermediate == 0) {
    int result = leave_terminal();
    pid_t program = 0;
    if (result == 0) result = start_program(&program);
    _exit(result < 256 ? result : EINVAL);  // an exit code carries 8 bits
  }
  int termination = 0;
  if (wait_for(intermediate, &termination) != intermediate) return errno;
  if (!WIFEXITED(termination)) return EINTR;
  return WEXITSTATUS(termination);
}

}  // namespace

void fm2300_(const int32_t* mode, const CMSG* program, const CMSG* batch_text, int32_t* process_id,
             int32_t* exit_value, int32_t* status) {
  if (!valid_mode(*mode) || program->length < 0 || program->length > L_SPEC) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  CMSG path;
  fmSpawnCommand(mode, program, batch_text, &path, status);
  if (*status < 0) return;
  if (!set_program(&path)) {
    *status = CFI_BAD_PARAMETER;
    return;
  }
  std::fflush(nullptr);

  const int32_t wait_kind = *mode / 100;
  if (wait_kind == START_ONLY) {
    const int result = start_detached();
    *status = result == 0 ? 0 : udSetErr(result);
    if (*status == 0) *process_id = 0;
    return;
  }

  auto* child = static_cast<PROC_child*>(SM_alloc_persistent(sizeof(PROC_child)));
  if (child == nullptr) {
    *status = CFI_OUT_OF_MEMORY;
    return;
  }
  pid_t started = 0;
  const int result = start_program(&started);
  if (result != 0) {
    SM_free(child);
    *status = udSetErr(result);
    return;
  }
  *child = {static_cast<int32_t>(started), 0, 1, PROC__children};
  PROC__children = child;
  *process_id = child->process_id;
  *status = 0;
  if (wait_kind == WAIT_FOR_END) {
    fm2340_(process_id, exit_value, status);
  } else {
    *exit_value = 0;
  }
}

int32_t PROC_set_detached_errors(const char* path) {
  if (detached_errors != NO_DESCRIPTOR) close(detached_errors);
  detached_errors = NO_DESCRIPTOR;
  if (path == nullptr) return 0;
  const int descriptor = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return udSetErr(errno);
  detached_errors = descriptor;
  return 0;
}

void PROC__reset_module() {
  PROC_set_detached_errors(nullptr);
  PROC__arguments.count = 1;
  PROC__forget_children();
}
