/*
 * Sets up and clears away what each child-process test needs, and wraps the routines under test so
 * that tests can pass plain strings. Setting up writes the helper script into the temporary
 * directory and names its report file in PROC_TEST_OUT. A test then queues arguments, starts a
 * child and reads the report back. Queued arguments and child records live in the module, not in
 * the fixture, so the module is reset both before and after a test.
 */
#include "proc_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/mem/sm.h"
#include "services/proc/proc.h"
#include "services/ud/ud.h"

namespace {

// The report is written under a name ending in the shell's process id and then renamed, so a
// reader finds either no report or a whole one. The arguments are printed first because "set --"
// overwrites them. The final sleep replaces the shell, so a signal to the started process id
// reaches the sleep itself.
constexpr const char* helper_script = R"(#!/bin/sh
{
  for a in "$@"; do printf 'arg=[%s]\n' "$a"; done
  printf 'mark=%s\n' "$PROC_TEST_MARK"
  if [ -e /proc/self/fd/77 ]; then echo leaked; fi
  if [ -n "$PROC_TEST_WHERE" ]; then
    read -r stat < /proc/$$/stat
    set -- $stat
    input=$(readlink /proc/$$/fd/0)
    printf 'session=%s\nstdin=%s\n' "$6" "$input"
  fi
} > "$PROC_TEST_OUT.$$"
mv "$PROC_TEST_OUT.$$" "$PROC_TEST_OUT"
if [ -n "$PROC_TEST_SLEEP" ]; then exec sleep "$PROC_TEST_SLEEP"; fi
if [ -n "$PROC_TEST_SIGNAL" ]; then kill -"$PROC_TEST_SIGNAL" $$; fi
exit "${PROC_TEST_EXIT:-0}"
)";

constexpr const char* variables[] = {"KORA_ROOT_DIR",   "KORA_USERFCN",
                                     "KORA_EDITOR",     "VISUAL",
                                     "EDITOR",          "KORA_TMP_DIR",
                                     "PROC_TEST_OUT",   "PROC_TEST_MARK",
                                     "PROC_TEST_EXIT",  "PROC_TEST_SIGNAL",
                                     "PROC_TEST_SLEEP", "PROC_TEST_RETURN",
                                     "PROC_TEST_WHERE", "cwd"};

}  // namespace

// The length keeps the full size of the text even where the copy is cut to the record's capacity,
// so tests can build records whose length is too large.
CMSG text_record(const std::string& text) {
  CMSG record{};
  record.length = static_cast<int32_t>(text.size());
  std::memcpy(record.text, text.data(), std::min(text.size(), sizeof record.text));
  return record;
}

void ProcTest::SetUp() {
  SM_init_module();
  // Clearing comes first: KORA_TMP_DIR and PROC_TEST_OUT are in this list too and are set just
  // below.
  for (const char* name : variables) unsetenv(name);
  setenv("KORA_TMP_DIR", dir_.path().c_str(), 1);
  setenv("PROC_TEST_OUT", output_file().c_str(), 1);
  UD__reset_module();
  ASSERT_EQ(udInit(), 0);
  PROC__reset_module();
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is made executable.
  std::ofstream(helper()) << helper_script;
  ASSERT_EQ(chmod(helper().c_str(), 0755), 0);
}

void ProcTest::TearDown() {
  PROC__reset_module();
  UD__reset_module();
  for (const char* name : variables) unsetenv(name);
}

void ProcTest::add_argument(const std::string& text) {
  const CMSG record = text_record(text);
  const int32_t ignored = 0;
  int32_t status = -1;
  fm2320_(&ignored, &record, &status);
  // A fatal failure returns from this function only; the calling test is marked failed but runs
  // on.
  ASSERT_EQ(status, 0) << text;
}

void ProcTest::add_switch(const std::string& key, const std::string& value) {
  const CMSG key_record = text_record(key);
  const CMSG value_record = text_record(value);
  int32_t status = -1;
  fm2330_(&key_record, &value_record, &status);
  ASSERT_EQ(status, 0) << key << ":" << value;
}

int32_t ProcTest::start(int32_t mode, const std::string& program, int32_t* process_id,
                        int32_t* exit_value) {
  const CMSG record = text_record(program);
  const CMSG batch = text_record("");
  int32_t status = 1;
  fm2300_(&mode, &record, &batch, process_id, exit_value, &status);
  return status;
}

std::string ProcTest::command_path(int32_t mode, const std::string& program) {
  const CMSG record = text_record(program);
  const CMSG batch = text_record("");
  CMSG path;
  int32_t status = 1;
  fmSpawnCommand(&mode, &record, &batch, &path, &status);
  return status < 0 ? "status " + std::to_string(status) : text_of(path);
}

std::string ProcTest::helper_report() const {
  // At most 500 rounds of 10 ms, about 5 seconds; after that the read is tried even without a
  // file.
  for (int attempt = 0; attempt < 500 && access(output_file().c_str(), F_OK) != 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_file(output_file());
}
