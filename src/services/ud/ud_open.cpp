// Opening and closing OS channels: the name by access mode, replacements written
// through a temporary file beside the target, print and scratch files, and the file
// header filled from the opened file's status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <csignal>
#include <cstring>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

constexpr int TEMPORARY_FLAGS = O_CREAT | O_EXCL | O_NOFOLLOW;
constexpr mode_t TEMPORARY_MODE = 0600;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr int UNIQUE_ATTEMPTS = 100;
constexpr int32_t OPEN_OPERATIONS = UD_OP_RECOGNISE | UD_OP_TERMINATE | UD_OP_ADD_EXT;

bool is_stream_organisation(int32_t organisation) {
  return organisation == UD_ORG_TEXT || organisation == UD_ORG_RECORDS;
}

bool is_standard_stream(const FILE* stream) {
  return stream != nullptr && (stream == stdin || stream == stdout || stream == stderr);
}

struct OpenForm {
  int flags;
  const char* stream_mode;
};

// Opening flags and stream mode by access (index 1..7). Creations are exclusive: an
// existing file is never truncated by mistake.
constexpr OpenForm open_forms[] = {
    {0, nullptr},
    {O_RDONLY, "r"},
    {O_RDWR | O_CREAT | O_EXCL, "w+"},
    {O_RDWR | O_CREAT | O_EXCL, "w+"},
    {O_RDWR | O_APPEND, "a"},
    {O_RDWR, "r+"},
    {O_WRONLY | TEMPORARY_FLAGS, "w"},
    {O_RDWR | TEMPORARY_FLAGS, "w+"},
};

// Record streams read, and text and record streams write, through a buffer of their
// channel's own, larger than the default, so that a file costs few system calls.
constexpr size_t STREAM_BUFFER_BYTES = 64 * 1024;

void give_stream_buffer(const udFcb* block, FILE* stream) {
  static char buffers[UD_CHANNEL_COUNT][STREAM_BUFFER_BYTES];
  for (int32_t channel = 0; channel < UD_CHANNEL_COUNT; ++channel) {
    if (udFcbTbl[channel] == block) {
      setvbuf(stream, buffers[channel], _IOFBF, STREAM_BUFFER_BYTES);
      return;
    }
  }
}

// Opens path into the block: a descriptor, and a stream over it for stream
// organisations. Directories are refused as a file system without them as files
// would; errno tells a failure. The open itself never waits (a FIFO would wait for a
// writer for ever); check_opened decides whether the file is of a kind that may be
// used, and makes a descriptor that could wait block again.
bool open_into(udFcb* block, const char* path, int flags, mode_t mode) {
  int fd = UD__retry([&] { return UD__open(path, flags | O_CLOEXEC | O_NONBLOCK, mode); });
  if (fd < 0) {
    if (errno == EISDIR) errno = EACCES;
    return false;
  }
  if (is_stream_organisation(block->organisation)) {
    const char* stream_mode = open_forms[block->access].stream_mode;
    FILE* stream = fdopen(fd, stream_mode);
    if (stream == nullptr) {
      const int saved = errno;
      close(fd);
      errno = saved;
      return false;
    }
    give_stream_buffer(block, stream);
    block->stream = stream;
  }
  block->fd = fd;
  return true;
}

void close_quietly(udFcb* block) {
  if (is_standard_stream(block->stream)) return;
  if (block->stream != nullptr) {
    fclose(block->stream);
  } else if (block->fd >= 0) {
    close(block->fd);
  }
  block->stream = nullptr;
  block->fd = -1;
}

// Creates path into the block as open_into does, with the signals that end the run
// held off until the block names the new file for removal: a run ended at that moment
// leaves no file behind, and never removes one that someone else made.
bool create_removable(udFcb* block, const char* path, int flags, mode_t mode) {
  const posix::SignalsHeld held;
  const bool opened = open_into(block, path, flags, mode);
  if (opened) block->terminate_removes = path;
  return opened;
}

// Creates a new file of a unique name in dir (empty: the current directory), with an
// optional name prefix, into the block's temporary specification.
int32_t create_unique(udFcb* block, const CMSG* dir, const char* prefix, int flags) {
  block->temp_spec = static_cast<CMSG*>(UD__alloc(sizeof(CMSG)));
  if (block->temp_spec == nullptr) return CFI_OUT_OF_MEMORY;
  for (int attempt = 0; attempt < UNIQUE_ATTEMPTS; ++attempt) {
    CMSG name;
    const size_t prefix_length = std::strlen(prefix);
    std::memcpy(name.text, prefix, prefix_length);
    CMSG unique;
    int32_t status = udUnique(&unique);
    if (status < 0) return status;
    std::memcpy(name.text + prefix_length, unique.text, static_cast<size_t>(unique.length));
    name.length = static_cast<int32_t>(prefix_length) + unique.length;
    status = udSetSpec(dir, UD_TYPE_NO_FOLD, UD_OP_MERGE | UD_OP_TERMINATE, block->temp_spec, &name);
    if (status < 0) return status;
    if (create_removable(block, block->temp_spec->text, flags | TEMPORARY_FLAGS, TEMPORARY_MODE))
      return 0;
    if (errno != EEXIST) return udSysErr(-1);
  }
  return udSysErr(-1);
}

int32_t set_temp_dir(CMSG* dir) { return UD__set_text(dir, UD__temp_directory()) ? 0 : CFI_INVALID_NAME; }

bool exists(const char* path) {
  return UD__retry([&] { return access(path, F_OK); }) == 0;
}

// The status of the file that path names, following a symbolic link as exists() does;
// false when there is none. *is_link tells whether the name itself is a link.
bool status_of_name(const char* path, struct stat* status, bool* is_link) {
  if (UD__retry([&] { return lstat(path, status); }) != 0) return false;
  *is_link = S_ISLNK(status->st_mode);
  return !*is_link || UD__retry([&] { return stat(path, status); }) == 0;
}

// The permissions of a replacement: those of the file it replaces when that is a regular
// file of the user's own, less the set-user-ID, set-group-ID and sticky bits. Anything
// else (no old file, a symbolic link in the name's place, a file of another user) gives
// the mode a new file gets under the umask: a replacement never takes on a mode that
// someone else chose, nor that of whatever a link pointed at.
mode_t replacement_mode(const struct stat* old) {
  if (old != nullptr && old->st_uid == geteuid()) return old->st_mode & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return NEW_FILE_MODE & ~mask;
}

// The channel takes one of the three standard streams ("<0", "<1", "<2").
bool open_standard(udFcb* block, const CMSG* spec) {
  if (UD__trimmed_length(spec) != 2 || spec->text[0] != '<') return false;
  FILE* streams[] = {stdin, stdout, stderr};
  const int index = spec->text[1] - '0';
  if (index < 0 || index > 2) return false;
  block->stream = streams[index];
  block->fd = fileno(streams[index]);
  block->spec.length = 0;
  return true;
}

bool looks_up_existing(int32_t access_mode) {
  return access_mode == UD_ACC_READ || access_mode == UD_ACC_APPEND || access_mode == UD_ACC_UPDATE;
}

// The block's name as open_into opens it; a file appended to (a listing) is reached
// through a symbolic link only as UD__may_follow_link allows, else refused as a file
// without write access. The name is opened without following a link first, so a link
// put in its place meanwhile is checked too.
bool open_guarded(udFcb* block, int flags, mode_t mode) {
  if (block->access != UD_ACC_APPEND) return open_into(block, block->spec.text, flags, mode);
  if (open_into(block, block->spec.text, flags | O_NOFOLLOW, mode)) return true;
  if (errno != ELOOP) return false;
  if (!UD__may_follow_link(block->spec.text)) {
    errno = EACCES;
    return false;
  }
  return open_into(block, block->spec.text, flags, mode);
}

// Opens a file that should exist: the exact name first, and only when it is missing the
// name found as UD__resolve_existing finds it, which then stays the block's name. The
// open of a missing name creates nothing, so trying it first changes nothing but saves a
// test of existence.
bool open_existing(udFcb* block, int flags, mode_t mode) {
  if (open_guarded(block, flags, mode)) return true;
  if (errno != ENOENT || !UD__find_existing(&block->spec)) return false;
  return open_guarded(block, flags, mode);
}

struct OpenRequest {
  const CMSG* spec;
  int32_t type;
  bool keep_header;
  udHdr* header;
};

// Steps 2 to 7 of an open: name, existence rules, the file itself. Sets *created when
// the block's own file (not a temporary) was created here.
int32_t open_named(udFcb* block, const OpenRequest& request, bool* created) {
  const int32_t access_mode = block->access;
  const CMSG* spec = request.spec;
  int32_t status = 0;
  switch (access_mode) {
    case UD_ACC_PRINT:
      if (UD__trimmed_length(spec) == 0) {
        udCpySpc(&block->spec, UD__default(UD_DEF_PRINTER));
        block->spec.text[block->spec.length] = '\0';
      } else {
        status = udSetSpec(spec, 0, UD_OP_TERMINATE, &block->spec, nullptr);
      }
      break;
    case UD_ACC_SCRATCH:
      if (UD__trimmed_length(spec) > 0)
        status = udSetSpec(spec, 0, UD_OP_TERMINATE, &block->spec, nullptr);
      break;
    // A file that should exist is opened by its exact name first (see open_existing).
    case UD_ACC_READ:
    case UD_ACC_APPEND:
    case UD_ACC_UPDATE:
    default: status = udSetSpec(spec, request.type, OPEN_OPERATIONS, &block->spec, nullptr); break;
  }
  if (status < 0) return status;
  if (!request.keep_header && request.header) request.header->type = status;

  const OpenForm& form = open_forms[access_mode];
  switch (access_mode) {
    case UD_ACC_NEW:
      if (exists(block->spec.text)) {
        block->access = UD_ACC_READ;
        return CFI_FILE_EXISTS;
      }
      break;
    case UD_ACC_REPLACE: {
      // Whether or not the file exists, the new one is written under a side name in its
      // directory and takes the name only when it is whole (udClose). The name's own
      // status tells a regular file at once; only a link is followed.
      struct stat old {};
      bool name_is_link = false;
      const bool replaces = status_of_name(block->spec.text, &old, &name_is_link);
      if (replaces && UD__retry([&] { return access(block->spec.text, W_OK); }) != 0) return udSysErr(-1);
      if (replaces && S_ISDIR(old.st_mode)) {
        errno = EACCES;
        return udSysErr(-1);
      }
      CMSG dir;
      CMSG name;
      status = udSetSpec(&block->spec, UD_TYPE_NO_FOLD, UD_OP_SPLIT, &dir, &name);
      if (status < 0) return status;
      status = create_unique(block, &dir, "", form.flags);
      if (status < 0) return status;
      block->final_mode = replacement_mode(replaces && !name_is_link ? &old : nullptr);
      return 0;
    }
    case UD_ACC_PRINT: {
      CMSG dir;
      status = set_temp_dir(&dir);
      return status < 0 ? status : create_unique(block, &dir, "", form.flags);
    }
    case UD_ACC_SCRATCH:
      if (block->spec.length == 0) {
        CMSG dir;
        status = set_temp_dir(&dir);
        if (status < 0) return status;
        status = create_unique(block, &dir, "ko", form.flags);
        if (status < 0) return status;
        UD__unlink(block->temp_spec->text);
        block->terminate_removes = nullptr;
        return 0;
      }
      break;
    default: break;
  }
  bool creates = (form.flags & O_CREAT) != 0;
  const bool stream_append = access_mode == UD_ACC_APPEND && is_stream_organisation(block->organisation);
  const int flags = stream_append ? O_WRONLY | O_APPEND : form.flags;
  const mode_t mode = access_mode == UD_ACC_SCRATCH ? TEMPORARY_MODE : NEW_FILE_MODE;
  bool opened = false;
  if (looks_up_existing(access_mode)) opened = open_existing(block, flags, mode);
  else opened = open_into(block, block->spec.text, flags, mode);
  if (!opened) {
    // Appending to a stream creates a missing file; a descriptor append needs it to
    // exist. The file is created exclusively and not through a symbolic link, so a
    // dangling link never makes its target appear.
    if (!stream_append || errno != ENOENT ||
        !open_into(block, block->spec.text, O_WRONLY | O_APPEND | TEMPORARY_FLAGS, mode)) {
      // ENXIO: a FIFO that no one reads, refused as check_opened refuses one that is read.
      return errno == ENXIO ? CFI_BAD_FORMAT : udSysErr(-1);
    }
    creates = true;
  }
  *created = creates;
  if (access_mode == UD_ACC_SCRATCH) {
    UD__unlink(block->spec.text);
    *created = false;
  }
  return 0;
}

// What a file opened by name may be: a read takes a regular file only; appending and
// updating also a character device (a terminal, /dev/null). A FIFO or a socket never:
// waiting on its other end could hold the run for ever.
bool kind_allowed(mode_t mode, int32_t access_mode) {
  if (S_ISREG(mode)) return true;
  return S_ISCHR(mode) && (access_mode == UD_ACC_APPEND || access_mode == UD_ACC_UPDATE);
}

// Step 8: the opened file's status: directories, files of a kind that is not allowed
// and files of 2 GiB or more are refused; the header is filled unless the caller keeps
// it.
int32_t check_opened(udFcb* block, const OpenRequest& request) {
  posix::stat status;
  mode_t kind = 0;
  if (UD__retry([&] { return posix::fdstat(block->fd, &status, &kind); }) != 0) return udSysErr(-1);
  if (status.mode & UD_MODE_DIRECTORY) {
    errno = EACCES;
    return udSysErr(-1);
  }
  if (!kind_allowed(kind, block->access)) return CFI_BAD_FORMAT;
  // A regular file may have its written bytes held back; on it the descriptor's flag
  // not to wait changes nothing, while on anything else transfers wait again.
  if (S_ISREG(kind)) {
    UD__hold_writes(block);
  } else {
    const int status_flags = fcntl(block->fd, F_GETFL);
    if (status_flags >= 0) fcntl(block->fd, F_SETFL, status_flags & ~O_NONBLOCK);
  }
  if (status.size > INT32_MAX) return CFI_PARAMETER_TOO_BIG;
  if (request.keep_header || request.header == nullptr) return 0;
  udHdr* header = request.header;
  udSetHdr(&status, 0x9F, header);
  if (block->organisation == UD_ORG_TEXT) header->record_length = -1;
  else if (block->organisation == UD_ORG_RECORDS) header->record_length = block->record_length;
  return 0;
}

// A failed open leaves no channel and removes only what it created itself.
int32_t fail_open(int32_t channel, int32_t status, bool created) {
  udFcb* block = UD__channel(channel);
  // A scratch file's name is gone already and may belong to another file by now.
  const bool temp_created =
      block->temp_spec != nullptr && block->fd >= 0 && block->access != UD_ACC_SCRATCH;
  close_quietly(block);
  if (created && block->spec.length > 0) UD__unlink(block->spec.text);
  if (temp_created) UD__unlink(block->temp_spec->text);
  block->terminate_removes = nullptr;
  if (block->access == UD_ACC_READ && status == CFI_NO_WRITE_ACCESS) status = CFI_NO_READ_ACCESS;
  UD__release_channel(channel);
  return status;
}

}  // namespace

int32_t udOpen(const CMSG* spec, int32_t mode, int32_t type, udHdr* header, CMSG* fullspec) {
  const int32_t organisation = (mode >> 4) & 0xF;
  const int32_t access_mode = mode & 0xF;
  if (organisation < UD_ORG_BINARY || organisation > UD_ORG_RECORDS || access_mode < UD_ACC_READ ||
      access_mode > UD_ACC_SCRATCH) {
    return CFI_BAD_PARAMETER;
  }
  if (access_mode == UD_ACC_PRINT && !is_stream_organisation(organisation)) return CFI_BAD_PARAMETER;
  const int32_t channel = udAlcChn();
  if (channel < 0) return channel;
  udFcb* block = udFcbTbl[channel];
  udFcbInit(block, organisation, access_mode);
  block->record_length = header ? header->record_length : 0;
  OpenRequest request{spec, type, (mode & UD_MODE_NO_HEADER) != 0, header};

  if (access_mode <= UD_ACC_UPDATE && open_standard(block, spec)) {
    if (!request.keep_header && header) {
      header->type = 0;
      header->valid_mask = 0;
      header->size = 0;
      header->record_length = -1;
    }
    if (fullspec) fullspec->length = 0;
    return channel;
  }

  bool created = false;
  int32_t status = open_named(block, request, &created);
  // A read of a name with the type's extension falls back to the name as given.
  if (status == CFI_FILE_NOT_FOUND && access_mode == UD_ACC_READ && UD__plain_type(type) != type) {
    request.type = UD__plain_type(type);
    status = open_named(block, request, &created);
  }
  if (status >= 0) status = check_opened(block, request);
  if (status < 0) return fail_open(channel, status, created);
  if (fullspec) udSetSpec(&block->spec, UD_TYPE_NO_FOLD, UD_OP_ABSOLUTE, fullspec, nullptr);
  return channel;
}

namespace {

// Closes the block's file; 0 or -1 with errno set.
int close_file(udFcb* block, bool discard) {
  if (is_standard_stream(block->stream)) return fflush(block->stream) == 0 ? 0 : -1;
  int rc = 0;
  if (block->stream != nullptr) {
    rc = fclose(block->stream);
  } else if (block->fd >= 0) {
    // Linux frees the descriptor even when close reports EINTR: never close twice.
    rc = close(block->fd);
    if (rc != 0 && errno == EINTR) rc = 0;
    if (rc != 0 && discard && errno == ENOSPC) rc = 0;
  }
  block->stream = nullptr;
  block->fd = -1;
  return rc;
}

// A kept side file just before it takes its name: every byte handed to the system, the
// file's own mode, and its data written out to the device. A rename is made durable by
// a journal commit that need not wait for the data of the file it names (ext4 writes a
// new file's blocks as unwritten extents, which read as zeros until their write is
// done), so the data's write must be over before the rename: then a power cut at any
// moment finds the old file or the whole new one under the name. Waiting for the data's
// write costs much less than fdatasync, which also commits the journal for each file; the
// commit that later makes the rename durable flushes the device's cache, data with it.
// False (errno set) when the last bytes cannot be written or their write-out fails.
bool prepare_side_file(udFcb* block) {
  if (block->stream != nullptr && fflush(block->stream) != 0) return false;
  fchmod(block->fd, block->final_mode);
  constexpr unsigned WRITE_AND_WAIT =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  // A file system without the call (EINVAL, ENOSYS) keeps the rename's own ordering.
  if (sync_file_range(block->fd, 0, 0, WRITE_AND_WAIT) != 0 && errno != EINVAL && errno != ENOSYS)
    return false;
  return true;
}

// Kept replacement: the whole new file, its data already written out, takes the name in
// one rename, over the old file when there is one, so that every moment (a power cut
// included) finds the old file or the new one under the name. A failure removes the side
// file and leaves the name as it was; a directory in the name's place refuses the rename.
int32_t install_replacement(udFcb* block) {
  const bool renamed = UD__rename(block->temp_spec->text, block->spec.text, 0) == 0;
  const int32_t status = renamed ? 0 : udSysErr(-1);
  if (!renamed) UD__unlink(block->temp_spec->text);
  block->terminate_removes = nullptr;
  return status;
}

}  // namespace

int32_t udClose(int32_t channel, int32_t disposition) {
  udFcb* block = UD__channel(channel);
  if (block == nullptr) return CFI_NOT_OPEN;
  // Bytes held back that cannot be written fail the file as a failed write would: it is
  // discarded even when keeping was asked, and the failure is the result.
  const int32_t held = UD__write_held(block);
  const bool discard = disposition != 0 || held < 0;
  int32_t status = 0;
  if (block->organisation == UD_ORG_LISTING) {
    status = UD__close_listing(block);
  } else if (block->access == UD_ACC_PRINT && block->temp_spec != nullptr) {
    if (close_file(block, discard) != 0) {
      status = udSysErr(-1);
      UD__unlink(block->temp_spec->text);
      block->terminate_removes = nullptr;
    } else {
      status =
          UD__print_file(block->spec.length > 0 ? block->spec.text : nullptr, block->temp_spec->text);
      block->terminate_removes = nullptr;  // printed and gone, or kept for the user
    }
  } else {
    const bool replacing = block->access == UD_ACC_REPLACE && block->temp_spec != nullptr;
    // A side file whose last bytes cannot be written is discarded as a failed write is.
    const bool unwritten = replacing && !discard && !prepare_side_file(block);
    const int unwritten_errno = errno;
    const bool closed = close_file(block, discard || unwritten) == 0 && !unwritten;
    if (unwritten) errno = unwritten_errno;
    status = closed ? 0 : udSysErr(-1);
    if (replacing) {
      if (closed && !discard) {
        status = install_replacement(block);
      } else {
        UD__unlink(block->temp_spec->text);
        block->terminate_removes = nullptr;
      }
    } else if (closed && discard && block->access == UD_ACC_NEW && block->spec.length > 0) {
      UD__unlink(block->spec.text);
    }
  }
  UD__release_channel(channel);
  return held < 0 ? held : status;
}
