// The start-up sequence shared by both programs and the decoder of the runtime
// library's error numbers.
#include "services/startup/startup.h"

#include <cstring>

#include "core/error/error.h"
#include "core/fpe/fpe.h"
#include "core/fpe/rdebug.h"
#include "core/hash/rt_hash.h"
#include "core/mach/mach.h"
#include "core/mem/sm.h"
#include "core/text/text.h"
#include "services/arg/arg.h"
#include "services/cfi/cfi_layer.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/startup/startup_internal.h"

namespace {

bool main_started = false;
bool basics_started = false;
bool cmain_started = false;

const ERROR_decode_entry no_texts[] = {{0, nullptr}};

}  // namespace

int32_t sys_ftn_init_main_() {
  if (main_started) return 0;
  main_started = true;
  SYS_init_basics();
  arg_ftn_init_module_();
  const int32_t status = SYS__start_log_and_files();
  SYS__handle_kill();
  return status;
}

int32_t SYS_init_cmain(int argc, char** argv) {
  if (cmain_started) return 0;
  cmain_started = true;
  SYS_init_basics();
  ARG_init_module(argc, argv);
  return SYS__start_log_and_files();
}

int32_t SYS__start_log_and_files() {
  SYS__create_logfile(ARG_get_program_name());
  int32_t status = 0;
  fm1900_(&status);
  return status;
}

// The order matters: each module may use those started before it (the storage
// manager raises through the error module, the environment file is read with
// the storage manager, the debug flags come from the environment).
void SYS_init_basics() {
  if (basics_started) return;
  basics_started = true;
  MACH_init_module();
  MACH_set_checking_from_env("KORA_CHECKING_LEVEL");
  fpinit_();
  ERROR_init_module_no_log_file();
  SM_init_module();
  RT_HASH_init_module();
  RDEBUG_init_module();
  ENV_init_module();
  ENV_ko_init();
  RDEBUG_init_debug_flags(ENV_translate_variable("KORA_DEBUG"));
  CMSG_init_module();
  ERROR_register_decoder_fn(SYS_ERRNO_BASE, SYS_ERRNO_COUNT, SYS_decode_error, no_texts);
  // Every caught signal first puts the floating-point unit back in order.
  ERROR_set_signal_resetter(fpinit_);
  TEXT_init_module();
  OM_set_session_codeset(TEXT_cs_get_codeset(nullptr));
}

const char* SYS_decode_error(int32_t number, const ERROR_decode_entry*) {
  TEXT_use_user_locale();
  return std::strerror(number - SYS_ERRNO_BASE);
}

void SYS__reset_module() {
  main_started = false;
  cmain_started = false;
  SYS__reset_log();
  SYS_note_on_terminate(nullptr);
  SYS_remove_on_terminate(nullptr);
}
