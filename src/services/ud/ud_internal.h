// Helpers shared by the modules of the OS file layer; not for other modules.
#pragma once

#include <cerrno>
#include <cstdint>

#include <sys/types.h>

#include "services/ud/ud.h"

// Mode bit of a directory in the POSIX layer's status record.
inline constexpr uint16_t UD_MODE_DIRECTORY = 0x4000;

// ASCII case folding: names hold only ASCII letters, whatever the locale.
constexpr char UD__to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UD__to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Repeats a system call while it fails with EINTR.
template <typename Call>
auto UD__retry(Call call) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Length of a specification less trailing blanks, bounded to 0..L_SPEC.
int32_t UD__trimmed_length(const CMSG* spec);
// Sets a specification's text; false (record unchanged) when longer than L_SPEC.
bool UD__set_text(CMSG* spec, const char* text);
// True for the characters that may stand in a name component.
bool UD__is_name_char(unsigned char c);

// Storage of the layer's blocks; null when none is left.
void* UD__alloc(int32_t bytes);
void UD__free(void* block);

// Resolves a name of a file that should exist (zero-terminated into out). When the
// exact name is absent, its last component is matched without regard to case in its
// directory. *exists tells whether out names an existing file (errno set when not).
int32_t UD__resolve_existing(const CMSG* spec, int32_t type, int32_t operations, CMSG* out, bool* exists);
// The second step of UD__resolve_existing, on a name already resolved (zero-terminated):
// true when path, or the name that it becomes, names an existing file (errno set when not).
bool UD__find_existing(CMSG* path);
// The status of the file that a resolved name (zero-terminated) finds as
// UD__resolve_existing would find it, path becoming that file's name: 0, or the status
// of the failure.
int32_t UD__stat_resolved(CMSG* path, posix::stat* info);
// Replaces the last component of path (zero-terminated) by the first name of its
// directory, in sorted order, that equals it without regard to case. False when there is
// none. The directory's names are kept while it is unchanged.
bool UD__match_without_case(CMSG* path);
// Drops the kept directory listing (tests; the layer's reset).
void UD__forget_case_listing();

// A change of names by this process, seen by the kept directory listing: which of at most
// two names lie in the kept directory (none when nothing is kept, or what is kept is out of
// date), and whether each existed before the change. The listing then follows the change
// rather than being read again.
struct UD__change_watch {
  int count = 0;
  const char* names[2] = {};
  bool present[2] = {};
};
UD__change_watch UD__watch_names(const char* first, const char* second);
void UD__note_names(const UD__change_watch& watch);
// The system calls that add or remove names in a directory, for every such change this
// process makes (not in a signal handler): each is the call of its name, watched.
int UD__open(const char* path, int flags, mode_t mode);
int UD__unlink(const char* path);
int UD__rmdir(const char* path);
int UD__mkdir(const char* path, mode_t mode);
// renameat2 on two names relative to the current directory (flags 0: a plain rename).
int UD__rename(const char* from, const char* to, unsigned flags);
// The type for a second attempt with the name as given: 0, or 500 to keep "no folding".
int32_t UD__plain_type(int32_t type);

// Whether the file layer may follow path (zero-terminated) to the file it appends to:
// true unless path is a symbolic link that belongs neither to the user nor to root and
// lies in a sticky directory or in one that anyone may write (where another user could
// have planted it).
bool UD__may_follow_link(const char* path);

// The directory part of path (zero-terminated) into dir, zero-terminated: "." for a bare
// name, "/" for a name in the root. False, dir untouched, when it is longer than L_SPEC.
bool UD__directory_of(const char* path, char (&dir)[L_SPEC + 1]);

// Directory for temporary files: KORA_TMP_DIR, TMP, TMPDIR, else /tmp.
const char* UD__temp_directory();

// Hands a file to the print command (lp, with -d printer when one is named).
// 0 when the command succeeded, else CFI_OPERATION_FAILED.
int32_t UD__print_file(const char* printer, const char* path);

// Splits the final name of a resolved path into the header's name field.
int32_t UD__entry_name(const CMSG* path, udHdr* header);

// Closes a listing's directory and frees its own pattern chain (udClose does this).
int32_t UD__close_listing(udFcb* block);

// Lets a descriptor channel opened for writing on a regular file hold its written bytes
// back (udWrite).
void UD__hold_writes(udFcb* block);
// Writes the bytes the channel holds back: 0, or the status of the failure.
int32_t UD__write_held(udFcb* block);

// Text lines (ud_text.cpp): a line read into buffer (its length, or a status), a line
// written (0 or a status); a text channel's byte offset (0 or a status), and the channel
// moved to a byte offset (0 or a status).
int32_t UD__read_line(udFcb* block, int32_t n, char* buffer);
int32_t UD__write_line(udFcb* block, int32_t n, const char* buffer);
int32_t UD__text_position(udFcb* block, off_t* offset);
int32_t UD__move_text(udFcb* block, off_t offset);

// Frees every OS channel slot (udInit).
void UD__free_channel_slots();
// Frees a channel's block and marks its slot free.
void UD__release_channel(int32_t channel);

void UD__reset_resolver();
void UD__reset_unique();
