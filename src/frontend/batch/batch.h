// The batch menu of tolma: jobs (compile, link, compile and link, run) described in the
// batch job record and started in the background without waiting, and the queue
// operations, which this platform does not have (the queue is always empty).
#pragma once

#include <cstdint>
#include <string>

#include "core/cmsg/cmsg_record.h"
#include "frontend/session/session.h"

// Operations of the submit dialogue (index of the operation selection).
inline constexpr int32_t TOLM_BATCH_COMPILE = 0;
inline constexpr int32_t TOLM_BATCH_LINK = 1;
inline constexpr int32_t TOLM_BATCH_COMPILE_LINK = 2;
inline constexpr int32_t TOLM_BATCH_RUN = 3;

// Operations and device codes of the job record.
inline constexpr int32_t VELTBA_COMPILE = 1;
inline constexpr int32_t VELTBA_LINK = 2;
inline constexpr int32_t VELTBA_RUN = 3;
inline constexpr int32_t VELTBA_COMPILE_LINK = 4;
inline constexpr int32_t VELTBA_DEVICE_NONE = 0;
inline constexpr int32_t VELTBA_DEVICE_LP = 1;
inline constexpr int32_t VELTBA_DEVICE_REMOTE = 2;
inline constexpr int32_t VELTBA_DEVICE_KOFILE = 3;
inline constexpr int32_t VELTBA_DEVICE_OSFILE = 4;
inline constexpr int32_t VELTBA_DEVICE_NULL = 9;
inline constexpr int32_t VELTBA_DEVICE_LOGFILE = 11;
inline constexpr int32_t VELTBA_ONE_PROGRAM = 1;
inline constexpr int32_t VELTBA_LIST_FILE = 2;
inline constexpr int32_t VELTBA_NO_SECOND_FILE = 1;
inline constexpr int32_t VELTBA_SECOND_FILE = 2;
inline constexpr int32_t VELTBA_LOG_DEFAULT = 2;  // "veltbatch.log"
inline constexpr int32_t VELTBA_LOG_FILE = 3;     // the record's log file

inline constexpr int32_t VELTBA_TEXT_ROOM = 264;
struct VELTBA_text {
  int32_t length;
  char text[VELTBA_TEXT_ROOM];
};

// The job of the last submission.
struct VELTBA_job {
  VELTBA_text directory;
  int32_t list_flag;
  VELTBA_text file;
  int32_t log_mode;
  VELTBA_text log_file;
  int32_t device_code;
  VELTBA_text device_name;
  int32_t operation;
  VELTBA_text queue;
  int32_t second_file_flag;
  VELTBA_text second_file;
};
extern VELTBA_job veltba;

// The batch menu; the editor is the main menu's, changed here too.
void tolm_batch(TOLM_text* editor);
// The submit dialogue. Result: the operation to remember for the next submission.
int32_t tolm_submit(const int32_t* operation, TOLM_text* batch_file, const int32_t* device,
                    const TOLM_text* device_name, const TOLM_text* queue, TOLM_text* job_number);
// Fills the job record from a submission and starts the job.
void vdsub_(const int32_t* operation, const TOLM_text* file, TOLM_text* job_number, const int32_t* device,
            const TOLM_text* device_name, const CMSG* queue, const int32_t* list_flag);
// Starts the job of the record: status 0, 1 (no file, a device without its name, or
// KO_IMAGE undefined for a run), or a file-layer status. The job number is the process
// id the start reports: 0, as jobs are only started.
void l0721_(TOLM_text* job_number, int32_t* status);
// Why the last l0721_ started no job, for the user; empty when it started one.
const std::string& TOLM_job_refusal();
// Where the error stream of the job the last l0721_ started goes (a file name as the
// user knows it: the listing file, or veltbatch.err in the job's directory).
const std::string& TOLM_job_errors();
// The queue listing: a file the queue would fill, shown when it exists. Status 1, 4 when
// HOME is undefined, 2 when the queue failed, or a file-layer status.
void l0732_(int32_t* status);
