// The file-name resolver: checks a specification component by component, completes
// it from the default directories, resolves "." and "..", folds case by the file
// layer's options, and adds, strips or recognises the file type's extension.
#include <cstring>

#include "services/env/env.h"
#include "services/cfi/cfi.h"
#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

// Turns a file specification into a finished name in one pass over its "/"-separated parts.
// udSetSpec hands the call to a registered replacement routine if there is one, else to resolve,
// which copies its input, writes the head (root, default directory or prefix), then checks, folds
// and appends each component through a Writer. The extension is handled last, on the final name
// only. Two file-wide variables persist between calls, the replacement routine and the multi-byte
// decision, and UD__reset_resolver clears both.
constexpr int32_t EXTENSION_NAME_MAX = 26;  // longest name that still takes an extension
constexpr int32_t EXTENSION_LENGTH = 3;

udSetSpecFn replacement_resolver = nullptr;

enum class MultiByte { undecided, off, on };
MultiByte multi_byte = MultiByte::undecided;

// Decided once: with MB_CHARS defined names are neither checked nor case-folded.
bool multi_byte_mode() {
  if (multi_byte == MultiByte::undecided) {
    multi_byte = ENV_translate_variable("MB_CHARS") != nullptr ? MultiByte::on : MultiByte::off;
    if (multi_byte == MultiByte::on) CFI__drop_letter_case();
  }
  return multi_byte == MultiByte::on;
}

enum class CharClass { valid, wildcard, invalid };

CharClass classify(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return CharClass::valid;
  }
  switch (c) {
    case '$':
    case '%':
    case '-':
    case '.':
    case ':':
    case '_': return CharClass::valid;
    case '*':
    case '?': return CharClass::wildcard;
    default: return CharClass::invalid;
  }
}

// A trimmed copy of a specification's text: the input may be the output record.
struct Source {
  char text[L_SPEC + 1];
  int32_t length = 0;

  // A null specification counts as empty. The copy has no terminator, so readers must go by
  // length.
  void take(const CMSG* spec) {
    length = spec ? UD__trimmed_length(spec) : 0;
    if (length > 0) std::memcpy(text, spec->text, static_cast<size_t>(length));
  }
};

// Output position in a record, bounded by a limit of characters.
struct Writer {
  CMSG* record;
  int32_t length;
  int32_t limit;

  // Text that would pass the limit is refused whole, leaving record and length as they were. The
  // record's own length field is not set until finish.
  bool put(const char* text, int32_t n) {
    if (length + n > limit) return false;
    std::memcpy(record->text + length, text, static_cast<size_t>(n));
    length += n;
    return true;
  }
  bool put(char c) { return put(&c, 1); }
  bool ends_in_separator() const { return length > 0 && record->text[length - 1] == '/'; }
  // A trailing separator goes, except from the root itself.
  void drop_trailing_separator() {
    if (length > 1 && ends_in_separator()) --length;
  }
  // "..": back to the separator before the last component; the root stays.
  void remove_last_component() {
    if (length == 1 && record->text[0] == '/') return;
    if (ends_in_separator()) --length;
    while (length > 0 && record->text[length - 1] != '/') --length;
  }
  void finish(bool terminate) {
    record->length = length;
    if (terminate) record->text[length] = '\0';
  }
};

bool is_component(const char* text, int32_t n, const char* word) {
  return static_cast<size_t>(n) == std::strlen(word) &&
         std::memcmp(text, word, static_cast<size_t>(n)) == 0;
}

// True when the name ends in "." and the type's three extension letters, in any case.
bool ends_in_extension(const char* name, int32_t n, const char* extension) {
  // Four characters are enough, so a name that is nothing but the dot and extension matches too.
  if (n < EXTENSION_LENGTH + 1 || name[n - EXTENSION_LENGTH - 1] != '.') return false;
  for (int32_t i = 0; i < EXTENSION_LENGTH; ++i) {
    if (UD__to_upper(name[n - EXTENSION_LENGTH + i]) != extension[i]) return false;
  }
  return true;
}

int32_t find_last(const char* text, int32_t n, char c) {
  for (int32_t i = n - 1; i >= 0; --i) {
    if (text[i] == c) return i;
  }
  return -1;
}

// The type whose extension ends the name: the first row with those three letters.
int32_t recognise_type(const char* name, int32_t n) {
  const int32_t dot = find_last(name, n, '.');
  // Exactly three characters must follow the last dot: "x.ab" and "x.abcd" are both unrecognised.
  if (dot < 0 || n - dot - 1 != EXTENSION_LENGTH) return -1;
  char upper[EXTENSION_LENGTH];
  for (int32_t i = 0; i < EXTENSION_LENGTH; ++i) upper[i] = UD__to_upper(name[dot + 1 + i]);
  for (int32_t row = 0; row < UD_TYPE_COUNT; ++row) {
    const char* extension = fmtTbl[row].extension;
    // Rows whose extension starts with a blank have none and are skipped.
    if (extension[0] != ' ' && std::memcmp(extension, upper, EXTENSION_LENGTH) == 0) return row;
  }
  return -1;
}

// Adds, strips or recognises the extension of the final name in the writer.
// Result: the recognised type, -1 when none, or -5.
int32_t handle_extension(Writer& w, int32_t type, int32_t operations, int16_t flags) {
  // Without a separator find_last gives -1, so the name starts at 0. After a split the writer
  // holds the second record, so the extension goes on the name and not on the directory.
  const int32_t name_start = find_last(w.record->text, w.length, '/') + 1;
  char* name = w.record->text + name_start;
  int32_t name_length = w.length - name_start;
  const char* extension = fmtTbl[type].extension;
  const bool has_extension = extension[0] != ' ';

  if ((operations & UD_OP_ADD_EXT) && has_extension) {
    if (name_length > 0 && !ends_in_extension(name, name_length, extension)) {
      const int32_t dot = find_last(name, name_length, '.');
      const int32_t after_dot = dot < 0 ? name_length : name_length - dot - 1;
      // The limit is tested on the part after the last dot, but the cut applies to the whole name.
      // A 30-character name with 20 characters after its dot is cut to 26 and grows back to 30
      // with the suffix; 27 characters without a dot are refused.
      if (after_dot > EXTENSION_NAME_MAX) return CFI_INVALID_NAME;
      if (name_length > EXTENSION_NAME_MAX) name_length = EXTENSION_NAME_MAX;
      w.length = name_start + name_length;
      const bool upper = (flags & (CFI_FLAG_UPPER | CFI_FLAG_HINAME)) != 0;
      char suffix[EXTENSION_LENGTH + 1] = {'.'};
      for (int32_t i = 0; i < EXTENSION_LENGTH; ++i) {
        suffix[i + 1] = upper ? extension[i] : UD__to_lower(extension[i]);
      }
      if (!w.put(suffix, EXTENSION_LENGTH + 1)) return CFI_INVALID_NAME;
      name_length += EXTENSION_LENGTH + 1;
    }
  } else if ((operations & UD_OP_STRIP_EXT) && has_extension &&
             ends_in_extension(name, name_length, extension)) {
    name_length -= EXTENSION_LENGTH + 1;
    w.length -= EXTENSION_LENGTH + 1;
  }
  return (operations & UD_OP_RECOGNISE) ? recognise_type(name, name_length) : -1;
}

int32_t resolve(const CMSG* input, int32_t type, int32_t operations, CMSG* output, CMSG* second) {
  Source in;
  in.take(input);
  Source more;
  if (operations & UD_OP_MERGE) more.take(second);

  if (type >= UD_TYPE_NO_FOLD) {
    type -= UD_TYPE_NO_FOLD;
    operations |= UD_OP_NO_FOLD;
  }
  if (type < 0 || type >= UD_TYPE_COUNT) type = 0;
  if (type == UD_TYPE_DIRECTORY) operations |= UD_OP_EMPTY_OK;

  const bool multi_byte_names = multi_byte_mode();
  const int16_t flags = CFI__letter_case();
  const char first = in.length > 0 ? in.text[0] : ' ';
  int32_t prefix = 0;
  if (first == CFI__prefix(0)) prefix = 1;
  else if (first == CFI__prefix(1)) prefix = 2;

  if ((operations & UD_OP_SPLIT) && second) {
    second->length = 0;
    second->text[0] = '\0';
  }
  Writer w{output, 0, L_SPEC};

  // Head: the root, a default or library directory, or a prefix kept for later.
  int32_t pos = 0;
  if (first == '/') {
    w.put('/');
    pos = 1;
  } else if ((operations & UD_OP_ABSOLUTE) || ((operations & UD_OP_TERMINATE) && prefix != 0)) {
    const CMSG* dir = UD__default(prefix == 0 ? UD_DEF_CURRENT : UD_DEF_CURRENT + prefix);
    if (dir->length > 0) {
      w.put(dir->text, dir->length);
      if (!w.ends_in_separator() && !w.put('/')) return CFI_INVALID_NAME;
    }
    if (prefix != 0) pos = 1;
  } else if (prefix != 0) {
    w.put(first);
    pos = 1;
  }

  const char* src = in.text;
  int32_t src_length = in.length;
  bool in_second = false;
  // Continues the output with the merged record, behind a separator.
  auto switch_to_second = [&]() {
    in_second = true;
    src = more.text;
    src_length = more.length;
    pos = 0;
    if (w.length > 0 && !w.ends_in_separator() && more.length > 0) return w.put('/');
    return true;
  };

  if (pos >= src_length) {
    if (operations & UD_OP_MERGE) {
      if (!switch_to_second()) return CFI_INVALID_NAME;
    } else if (!(operations & UD_OP_EMPTY_OK)) {
      return CFI_INVALID_NAME;
    }
  }

  int32_t result = 0;
  while (pos < src_length) {
    int32_t end = pos;
    while (end < src_length && src[end] != '/') ++end;
    const char* component = src + pos;
    const int32_t length = end - pos;
    const int32_t next = end < src_length ? end + 1 : end;
    const bool at_end = next >= src_length;
    const bool final = at_end && (in_second || !(operations & UD_OP_MERGE));

    bool wildcard = false;
    if (!multi_byte_names) {
      for (int32_t i = 0; i < length; ++i) {
        const CharClass cls = classify(static_cast<unsigned char>(component[i]));
        if (cls == CharClass::invalid) return CFI_INVALID_NAME;
        if (cls == CharClass::wildcard) {
          if (!(operations & UD_OP_WILDCARDS)) return CFI_INVALID_NAME;
          wildcard = true;
        }
      }
    }
    if (length > UD_NAME_MAX || (wildcard && !final)) return CFI_INVALID_NAME;
    if (wildcard) result = 1;

    bool dropped = false;
    if (operations & UD_OP_ABSOLUTE) {
      if (is_component(component, length, ".")) {
        dropped = true;
      } else if (is_component(component, length, "..")) {
        w.remove_last_component();
        dropped = true;
      }
    }
    if (final && (operations & UD_OP_SPLIT) && second) {
      w.drop_trailing_separator();
      w.finish(operations & UD_OP_TERMINATE);
      w = Writer{second, 0, UD_NAME_MAX};
    }
    if (!dropped) {
      if (length == 0) {
        if (final && !(operations & (UD_OP_MERGE | UD_OP_EMPTY_OK))) return CFI_INVALID_NAME;
      } else {
        const int32_t start = w.length;
        if (!w.put(component, length)) return CFI_INVALID_NAME;
        // Only the final name is folded, never a directory: the directories the user
        // typed exist with their case on a file system that keeps it. UPPER and LOWER fold
        // the name merged with a directory too, HINAME and LONAME a name given whole.
        const bool final_name = final && end == src_length && !(operations & UD_OP_EMPTY_OK);
        if (final_name && !(operations & UD_OP_NO_FOLD) && !multi_byte_names) {
          char (*fold)(char) = nullptr;
          if (flags & CFI_FLAG_UPPER) fold = UD__to_upper;
          else if (flags & CFI_FLAG_LOWER) fold = UD__to_lower;
          else if (!(operations & UD_OP_MERGE)) {
            if (flags & CFI_FLAG_HINAME) fold = UD__to_upper;
            else if (flags & CFI_FLAG_LONAME) fold = UD__to_lower;
          }
          if (fold) {
            for (int32_t i = start; i < w.length; ++i) w.record->text[i] = fold(w.record->text[i]);
          }
        }
        if (!final && end < src_length && !w.put('/')) return CFI_INVALID_NAME;
      }
    }
    pos = next;
    if (at_end && !in_second && (operations & UD_OP_MERGE) && !switch_to_second()) {
      return CFI_INVALID_NAME;
    }
  }

  w.drop_trailing_separator();
  if (operations & (UD_OP_ADD_EXT | UD_OP_STRIP_EXT | UD_OP_RECOGNISE)) {
    const int32_t recognised = handle_extension(w, type, operations, flags);
    if (recognised == CFI_INVALID_NAME) return CFI_INVALID_NAME;
    if (recognised >= 0) result = recognised;
  }
  w.finish(operations & UD_OP_TERMINATE);
  return result;
}

}  // namespace

int32_t udSetSpec(const CMSG* input, int32_t type, int32_t operations, CMSG* output, CMSG* second) {
  if (replacement_resolver) return replacement_resolver(input, type, operations, output, second);
  return resolve(input, type, operations, output, second);
}

// Passing null brings the built-in resolver back. The routine then receives the calls of udSplit,
// udMerge and the other services too, with their arguments unchanged.
udSetSpecFn udReplaceSetSpec(udSetSpecFn routine) {
  replacement_resolver = routine;
  return routine;
}

void UD__reset_resolver() {
  replacement_resolver = nullptr;
  // The next resolve looks MB_CHARS up again.
  multi_byte = MultiByte::undecided;
}

// Wildcards and "/" do not count as name characters, and multi-byte mode makes no difference here.
bool UD__is_name_char(unsigned char c) { return classify(c) == CharClass::valid; }
