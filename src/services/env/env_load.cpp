// Loading one environment file: definitions, quoting, #if machine blocks, #endif and
// nested #include files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mach/mach.h"
#include "core/mem/sm.h"
#include "services/env/env.h"
#include "services/env/env_internal.h"

namespace {

enum class ENV__open_result { opened, missing, unsafe };

// The rule for files that a stranger could have left in the current directory: they can name
// programs that the tools run, so only the user's own or root's, writable by no one else.
bool ENV__is_trusted(const struct stat& status) {
  bool owner_ok = status.st_uid == geteuid() || status.st_uid == 0;
  return owner_ok && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens path for reading. A directory counts as missing. Anything but a regular file (a
// FIFO would hold start-up for ever, a device never ends) is not read, and neither is
// an untrusted file under the ownership rule; a note says so. The open does not wait,
// and the file is judged by its descriptor before a byte is read (reads of a regular file
// never wait, so the flag can stay).
ENV__open_result ENV__open(const char* path, ENV__open_file& file, char* buffer) {
  int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return ENV__open_result::missing;
  struct stat status {};
  ENV__open_result result = ENV__open_result::opened;
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    result = ENV__open_result::missing;
  } else if (!S_ISREG(status.st_mode) || (ENV__module.owner_check && !ENV__is_trusted(status))) {
    ERROR_note(__FILE__, __LINE__,
               "Environment file %s skipped: it must be a regular file owned by you or by root "
               "and not be writable by group or others\n",
               path);
    result = ENV__open_result::unsafe;
  }
  if (result != ENV__open_result::opened) {
    close(descriptor);
    return result;
  }
  file.descriptor = descriptor;
  file.buffer = buffer;
  file.buffered = file.taken = 0;
  return result;
}

// The file's next byte, or EOF at its end or when it cannot be read.
int ENV__next_byte(ENV__open_file& file) {
  if (file.taken == file.buffered) {
    ssize_t got;
    do {
      got = read(file.descriptor, file.buffer, ENV__READ_SIZE);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return EOF;
    file.buffered = static_cast<std::size_t>(got);
    file.taken = 0;
  }
  return static_cast<unsigned char>(file.buffer[file.taken++]);
}

// Reads the next line whole, with its line end; false at the end of the file. A line
// longer than ENV_LINE_MAXIMUM is an error: cut short, its value would be wrong.
bool ENV__read_line(ENV__open_file& file) {
  file.line.clear();
  int c;
  while ((c = ENV__next_byte(file)) != EOF) {
    if (file.line.size() == ENV_LINE_MAXIMUM) {
      ENV__RAISE(ENV_LINE_TOO_LONG, "Line %d of file %s is longer than %d characters\n",
                 file.line_number + 1, file.path, ENV_LINE_MAXIMUM);
    }
    file.line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !file.line.empty();
}

const char* ENV__skip_space(const char* p) {
  while (ENV__is_space(*p)) ++p;
  return p;
}

char ENV__fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "#if word": the word names this machine when it agrees with the machine code name, or with
// all of it but its last character, and white space follows.
bool ENV__names_this_machine(const char* word) {
  std::size_t length = std::strlen(MACH_OS);
  std::size_t agreed = 0;
  while (MACH_OS[agreed] != '\0' && ENV__fold(word[agreed]) == ENV__fold(MACH_OS[agreed])) {
    ++agreed;
  }
  return (agreed == length || agreed + 1 == length) && ENV__is_space(word[agreed]);
}

void ENV__directive_if(ENV__open_file& file, const char* word) {
  if (ENV__names_this_machine(ENV__skip_space(word))) {
    ++file.open_ifs;
    return;
  }
  // A false block ends at the first line that starts with "#endif" itself (no nesting).
  int32_t if_line = file.line_number;
  while (ENV__read_line(file)) {
    ++file.line_number;
    if (file.line.compare(0, 6, "#endif") == 0) return;
  }
  ENV__RAISE(ENV_IF_WITHOUT_ENDIF, "A #if on line %d of file %s has no #endif\n", if_line, file.path);
}

void ENV__directive_endif(ENV__open_file& file) {
  if (file.open_ifs == 0) {
    ENV__RAISE(ENV_EXTRA_ENDIF, "The #endif on line %d of file %s has no #if\n", file.line_number,
               file.path);
  }
  --file.open_ifs;
}

ENV__open_result ENV__load(const char* path);

// Expands text read from the file; a ${ without } raises number with message, one of the
// loader's texts taking the line number, the file's path and the text. An expansion that
// grows too long raises ENV_VALUE_TOO_LONG naming what was expanded (the variable).
char* ENV__expand_or_raise(const ENV__open_file& file, const std::string& text, int32_t number,
                           const char* message, const char* what) {
  int32_t status = 0;
  char* expanded = ENV_expand_name(text.c_str(), &status);
  if (status == ENV_VALUE_TOO_LONG) {
    ENV__RAISE(ENV_VALUE_TOO_LONG,
               "The value of %.100s on line %d of file %s expands to more than %d characters\n", what,
               file.line_number, file.path, ENV_VALUE_MAXIMUM);
  }
  if (expanded == nullptr) ENV__RAISE(number, message, file.line_number, file.path, text.c_str());
  return expanded;
}

void ENV__directive_include(ENV__open_file& file, const char* rest) {
  const char* name = ENV__skip_space(rest);
  const char* end = name;
  while (*end != '\0' && !ENV__is_space(*end)) ++end;
  file.include_name.assign(name, end - name);
  char* expanded = ENV__expand_or_raise(
      file, file.include_name, ENV_MISSING_INCLUDE,
      "The #include on line %d of file %s could not be expanded\n %s expanded to NULL\n", "#include");
  ENV__open_result result = ENV__load(expanded);
  SM_free(expanded);
  if (result == ENV__open_result::missing) {
    ENV__RAISE(ENV_MISSING_INCLUDE, "The include file %s included in file %s does not exist\n",
               file.include_name.c_str(), file.path);
  }
}

// A value: unquoted text up to white space or a control character, with parts between
// double or single quotes taken whole without their quotes.
void ENV__read_value(ENV__open_file& file, const char* p) {
  std::string& value = ENV__module.value;
  value.clear();
  for (;;) {
    auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\'') {
      const char* close = std::strchr(p + 1, c);
      if (close == nullptr) {
        ENV__RAISE(ENV_NO_CLOSE_QUOTE, "Line %d of file %s is missing an ending %c\n", file.line_number,
                   file.path, c);
      }
      value.append(p + 1, close);
      p = close + 1;
    } else if (c <= ' ' || c == 0x7f) {
      return;
    } else {
      value.push_back(static_cast<char>(c));
      ++p;
    }
  }
}

void ENV__append_definition(const char* name, std::size_t name_length, const char* value) {
  if (ENV__find(ENV__module.load_head, name, name_length) != nullptr) return;  // first one wins
  std::size_t value_length = std::strlen(value);
  std::size_t size = sizeof(ENV_variable_node) + name_length + value_length + 2;
  auto* node = static_cast<ENV_variable_node*>(SM_alloc_persistent(static_cast<int32_t>(size)));
  if (node == nullptr) return;
  node->next = nullptr;
  node->text = reinterpret_cast<char*>(node + 1);
  std::memcpy(node->text, name, name_length);
  node->text[name_length] = '=';
  std::memcpy(node->text + name_length + 1, value, value_length + 1);
  if (ENV__module.load_tail != nullptr) {
    ENV__module.load_tail->next = node;
  } else {
    ENV__module.load_head = node;
  }
  ENV__module.load_tail = node;
}

// NAME [white space] = value; a line that does not have this form is ignored.
void ENV__definition(ENV__open_file& file, const char* name) {
  const char* p = name;
  while (ENV__is_name_character(*p)) ++p;
  std::size_t name_length = p - name;
  p = ENV__skip_space(p);
  if (*p != '=') return;
  ENV__read_value(file, ENV__skip_space(p + 1));
  ENV__module.defined.assign(name, name_length);
  char* expanded =
      ENV__expand_or_raise(file, ENV__module.value, ENV_NO_TRANSLATION,
                           "Line %d of file %s did not expand correctly\n %s expanded to NULL\n",
                           ENV__module.defined.c_str());
  ENV__append_definition(name, name_length, expanded);
  SM_free(expanded);
}

void ENV__parse_line(ENV__open_file& file) {
  const char* p = ENV__skip_space(file.line.c_str());
  if (*p == '#') {
    ++p;
    if (std::strncmp(p, "if", 2) == 0) {
      ENV__directive_if(file, p + 2);
    } else if (std::strncmp(p, "endif", 5) == 0) {
      ENV__directive_endif(file);
    } else if (std::strncmp(p, "include", 7) == 0) {
      ENV__directive_include(file, p + 7);
    }  // any other line beginning with "#" is a comment
  } else if (ENV__is_letter(*p) || *p == '_') {
    ENV__definition(file, p);
  }
}

ENV__open_result ENV__load(const char* path) {
  if (++ENV__module.depth > ENV__MAX_OPEN_FILES) {
    ENV__RAISE(ENV_RECURSIVE_INCLUDE, "A recursive #include was found in the environment file %s \n",
               path);
  }
  ENV__open_file& file = ENV__module.files[ENV__module.depth - 1];
  ENV__open_result result = ENV__open(path, file, ENV__module.read_buffers[ENV__module.depth - 1]);
  if (result != ENV__open_result::opened) {
    --ENV__module.depth;
    return result;
  }
  file.path = path;
  file.line_number = 0;
  file.open_ifs = 0;
  while (ENV__read_line(file)) {
    ++file.line_number;
    ENV__parse_line(file);
  }
  ENV__close_file(file);
  --ENV__module.depth;
  if (file.open_ifs > 0) {
    ENV__RAISE(ENV_IF_WITHOUT_ENDIF, "A #if in file %s has no #endif\n", path);
  }
  if (ENV__module.depth == 0 && ENV__module.load_head != nullptr) {
    ENV__module.load_tail->next = ENV__module.variables;
    ENV__module.variables = ENV__module.load_head;
    ENV__module.load_head = nullptr;
    ENV__module.load_tail = nullptr;
  }
  return result;
}

}  // namespace

int ENV__load_trusted_only(const char* path) {
  ENV__module.owner_check = true;
  ENV__open_result result = ENV__load(path);
  ENV__module.owner_check = false;
  return result == ENV__open_result::opened ? 0 : ENV_FILE_MISSING;
}

int ENV_load_file(const char* path) {
  return ENV__load(path) == ENV__open_result::opened ? 0 : ENV_FILE_MISSING;
}
