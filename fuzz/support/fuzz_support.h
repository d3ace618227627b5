// What every fuzz target shares: a private scratch directory in memory where an input
// becomes files, the services started afresh for every input (so no input sees what an
// earlier one left behind), raises caught instead of ending the process, and inputs split
// into parts at a marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using FUZZ_bytes = std::span<const uint8_t>;

// Once per process (LLVMFuzzerInitialize, defined here for every target, calls it): the
// storage manager started (for targets that start nothing else) and the scratch directory made (on
// /dev/shm when there is one; removed at exit) and the process environment reduced to what the services
// may read: HOME, KORA_TMP_DIR and the file layer's current directory "cwd" name the scratch directory;
// PATH and the sanitizers' options are kept. The file layer enters its current directory
// while an input runs, so the fuzzer's relative paths (corpus, crash files) are made
// absolute first, and crash files go to the start directory unless told otherwise.
void FUZZ_start_process(int* argc, char*** argv);
const std::string& FUZZ_scratch_directory();

// For every input: the scratch directory emptied, then the error module (no signal
// handlers: faults stay the sanitizers', the log goes nowhere), the storage manager, the
// counted strings, the environment module (no file read), the file layer, the work files
// and the run-wide state of vant started from nothing.
void FUZZ_start_input();
// After every input: open channels and work files closed, the start directory entered again.
void FUZZ_end_input();

// A file of the scratch directory (name relative to it) with the given bytes.
void FUZZ_write_file(const std::string& name, FUZZ_bytes bytes);

// The listing device on the console, its lines formatted and then dropped.
void FUZZ_open_listing();
void FUZZ_close_listing();

// Runs body; a raise that would end the process leaves it by a long jump instead. Returns
// the raised number (its failure code), or 0 when body returned.
using FUZZ_body = void (*)(void* context);
int32_t FUZZ_run_catching(FUZZ_body body, void* context);
// A raise that input must never cause: the number and message on the error stream, then
// abort(), which the fuzzer reports as a crash.
[[noreturn]] void FUZZ_fail_on_raise(int32_t number);

// The parts of data between occurrences of marker (one part when there is none).
std::vector<FUZZ_bytes> FUZZ_split(FUZZ_bytes data, std::string_view marker);
