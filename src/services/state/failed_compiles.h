// The module files of the programs that failed to compile in this run. What such a file
// holds is an old module, not the program the run was asked to build: a link that would
// load one is refused. Files are known by their identity (udFileId), so a module written
// anew later in the run is not taken for the old one.
#pragma once

#include <string_view>

#include "core/cmsg/cmsg_record.h"

// module_spec names the module as a read would find it (its type: a compiled module);
// nothing is noted when there is no such file. name is the name the run shows.
void sys_note_failed_compile(const CMSG* module_spec, std::string_view name);
// The name noted for the module file that full_spec names exactly, or null. Cheap while
// nothing is noted.
const char* sys_failed_compile_of(const CMSG* full_spec);
// Called at the start of a run.
void sys_forget_failed_compiles();
