// Stack trace-back services beside ERROR_trace_back (declared in error.h):
// the loaded modules of the running program, routine names of code
// addresses, the return addresses on the call stack, and the decoder of
// routine names in the old function-name encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every text buffer that these routines fill holds this many bytes (255
// characters and the terminating zero); longer texts are cut.
inline constexpr std::size_t ERROR_TRACE_NAME_SIZE = 256;
// The walk looks at this many frames at most, frame 0 (the walking routine) included.
inline constexpr int ERROR_MAX_TRACE_FRAMES = 1000;
// Default output size of ERROR_cxx_demangle.
inline constexpr std::size_t ERROR_DEMANGLE_SIZE = 256;

// One loaded image of the running program, as the dynamic loader reports it.
struct ERROR_module_node {
  std::string path;       // full path; the program's own image by /proc/self/exe
  std::string base_name;  // the part after the last '/'
  uintptr_t start = 0;    // first byte of the image's loaded segments
  uintptr_t end = 0;      // one past their last byte
  uintptr_t bias = 0;     // run-time address minus the address the image file records
};

// ---- Module list (built on first use, kept for the run) ---------------
// The node whose image range holds the address, or null.
const ERROR_module_node* GetModuleForPC(const void* address);
// The n-th node (1-based; below 1 means the first): image start, end and the
// full path (ERROR_TRACE_NAME_SIZE bytes). False when there are fewer nodes.
bool ERROR_get_shared_library_range(int n, uintptr_t* start, uintptr_t* end, char* path);
// Adds the modules loaded since the list was built (the one behind the
// dlopen handle and the modules it needs among them); a null handle adds nothing.
void ERROR_note_module_loaded(void* handle);
// Nodes of unloaded modules stay; always true.
bool ERROR_shared_library_unloaded();

// ---- Names of code addresses -------------------------------------------
// Clears the outputs, then for an address in a known module fills the
// module's base name, the object (source file) and routine names, each cut
// to the part after the last '/' and before the first '.' (routine names
// are readable C++, not cut), the source line (0 when none) and the offset
// from the line's start, else from the routine's start. The texts hold
// ERROR_TRACE_NAME_SIZE bytes each.
void GetSymbolInfo(const void* address, char* module, char* object, char* routine, int* line,
                   uintptr_t* offset);
// The routine name of a code address into name (size bytes): 0 when a name
// was found, 1 when the address lies in no known module or has no name.
int ERROR_routine_name(const void* address, char* name, std::size_t size = ERROR_TRACE_NAME_SIZE);
int ERROR_special_routine_name(const void* address, char* name, std::size_t size = ERROR_TRACE_NAME_SIZE);

// ---- The call stack -------------------------------------------------------
// Stores the code addresses of frames 1 to max - 1 of its walk (frame 0 is
// this routine) in addresses[0], addresses[1], ...; count receives how many
// were stored. Always true.
bool ERROR_get_stack(void* ignored, int max, int* count, void** addresses);
// The return address into the routine that called the routine calling this
// one; null when the stack is not that deep.
void* ERROR_address_of_caller();

// ---- Demangler -------------------------------------------------------------
// Decodes a routine name of the old function-name encoding (bar__3FooFi
// gives Foo::bar(int)) into readable (size bytes). True when the whole name
// decoded and the text fits; otherwise false with readable empty. count, when
// not null, receives a nesting figure of the decoded name (no caller uses it).
bool ERROR_cxx_demangle(const char* name, char* readable, int* count,
                        std::size_t size = ERROR_DEMANGLE_SIZE);
