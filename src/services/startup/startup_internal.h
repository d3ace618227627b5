// Shared by the start-up module's source files only.
#pragma once

// Lets SYS_init_cmain and sys_ftn_init_main_ share their tail: the system log
// under the program's name, then the file layer; returns the file layer's status.
int32_t SYS__start_log_and_files();

// Clears the log's once-flag and restores the log-directory variable's name.
void SYS__reset_log();
