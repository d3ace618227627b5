// Data-format conversion at open and close. The converter program gets one argv
// element per argument; the values come from the resolved specifications and the
// representation that KORA_MACHINE_FORMAT selects, never from raw text on a command
// line.
#include "services/files/fm_open_convert.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/mach/mach.h"
#include "services/dirs/cfi_dir.h"
#include "services/files/cfi_files.h"
#include "services/names/cfi_names.h"
#include "services/cmsg/cmsg.h"
#include "services/env/env.h"
#include "services/proc/proc.h"
#include "services/ud/ud.h"

namespace {

constexpr int32_t TYPE_MODULUS = 1000;
constexpr int32_t TAG_CHARACTERS = 3;  // of a representation tag passed to the converter
constexpr int32_t SPAWN_FROM_ROOT_AND_WAIT = 1;
constexpr const char* CONVERTER = "ko2mcon";
constexpr const char* FORMAT_VARIABLE = "KORA_MACHINE_FORMAT";

enum class Direction : int32_t { read = 0, write = 1 };

struct Converter_type {
  int32_t type;
  char code;  // FILET value
};

constexpr std::array<Converter_type, 5> CONVERTER_TYPES{
    {{21, '1'}, {26, '3'}, {86, '2'}, {95, '4'}, {97, '5'}}};

const Converter_type* converter_type(int32_t type) {
  for (const Converter_type& entry : CONVERTER_TYPES) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// One record per channel that was opened for conversion.
struct Conversion {
  bool in_use;
  Direction direction;
  const Converter_type* entry;
  const fmFcb* block;  // the channel's block, to tell a later channel from it
  CMSG spec;           // the channel's resolved specification
};

std::array<Conversion, CFI_CHANNEL_COUNT> conversions{};

CMSG counted(const char* text) {
  CMSG message{};
  CMSG_convert_c_to_cmsg(text, &message);
  return message;
}

// The first three characters of a representation's tag, without trailing blanks.
CMSG tag_of(int32_t representation) {
  char tag[8] = {};
  fm1873_(&representation, tag);
  tag[TAG_CHARACTERS] = '\0';
  for (int32_t i = TAG_CHARACTERS - 1; i >= 0 && tag[i] == ' '; --i) tag[i] = '\0';
  return counted(tag);
}

// The foreign representation KORA_MACHINE_FORMAT asks for, as the converter's name
// of it: false when the variable is unset or empty or names the local representation.
bool foreign_format(CMSG* name) {
  const char* value = ENV_translate_variable(FORMAT_VARIABLE);
  if (value == nullptr || *value == '\0') return false;
  CMSG given{};
  given.length = static_cast<int32_t>(std::min(std::strlen(value), static_cast<size_t>(L_SPEC)));
  std::memcpy(given.text, value, static_cast<size_t>(given.length));
  int32_t representation = 0;
  int32_t status = 0;
  fm1874_(&given, &representation, &status);
  const MACH_representation& local = MACH_representations[MACH_ask_local_machine()].representation;
  if (MACH_representations[representation].representation == local) return false;
  // A value that matches no tag is passed on as given (it is one argv element).
  *name = status == 0 ? tag_of(representation) : given;
  return true;
}

// Appends "-key:value"; false (with the status) when it does not fit its slot.
bool add_argument(const char* key, const CMSG& value, int32_t* status) {
  const CMSG key_text = counted(key);
  fm2330_(&key_text, &value, status);
  return *status >= 0;
}

struct Converter_call {
  char code;
  const char* first_key;  // SOURCE when reading, DEST when writing
  CMSG first;
  const char* second_key;
  CMSG second;
  const char* file_key;  // IN or TEMPLATE
  CMSG file;
  const CMSG* out;  // OUT when reading, else null
};

// Runs the converter with FILET, BATCH, the two representation names, the file and
// OUT, and waits for it. Result: 0, the start's failure or -96.
int32_t run_converter(const Converter_call& call) {
  int32_t status = 0;
  fm2310_(&status);
  const char code[2] = {call.code, '\0'};
  if (!add_argument("FILET", counted(code), &status) || !add_argument("BATCH", CMSG{}, &status) ||
      !add_argument(call.first_key, call.first, &status) ||
      !add_argument(call.second_key, call.second, &status) ||
      !add_argument(call.file_key, call.file, &status) ||
      (call.out != nullptr && !add_argument("OUT", *call.out, &status))) {
    return status;
  }
  const int32_t mode = SPAWN_FROM_ROOT_AND_WAIT;
  const CMSG program = counted(CONVERTER);
  const CMSG no_batch{};
  int32_t process_id = 0;
  int32_t exit_value = 0;
  fm2300_(&mode, &program, &no_batch, &process_id, &exit_value, &status);
  if (status < 0) return status;
  int32_t forgotten = 0;
  fm2301_(&process_id, &forgotten);
  return exit_value < 0 ? CFI_CONVERSION_ERROR : 0;
}

void remove_file(const CMSG& spec, int32_t type) {
  int32_t status = 0;
  fm1510_(&spec, &type, &status);
}

void forget(Conversion& record) {
  if (record.direction == Direction::read) remove_file(record.spec, record.entry->type);
  record = Conversion{};
}

int32_t open_binary(const CMSG* spec, int32_t access, int32_t type, udHdr* header) {
  return fmOpen(spec, access, type, UD_ORG_BINARY, header);
}

void remember(int32_t channel, Direction direction, const Converter_type& entry) {
  const fmFcb* block = fcbTbl[channel];
  conversions[static_cast<size_t>(channel)] = {true, direction, &entry, block, block->spec};
}

// Reading: the converter writes the local form of the file into a new unique file,
// which the channel reads instead.
int32_t open_converted(const CMSG* spec, int32_t access, int32_t type, const Converter_type& entry,
                       const CMSG& foreign, udHdr* header) {
  Converter_call call{entry.code, "SOURCE", foreign, "DEST", tag_of(MACH_ask_local_machine()),
                      "IN",       {},       nullptr};
  int32_t status = 0;
  fm1820_(spec, &type, &call.file, &status);
  if (status < 0) return status;
  CMSG unique{};
  fm1811_(&unique, &status);
  if (status < 0) return status;
  CMSG out{};
  fm1820_(&unique, &type, &out, &status);
  if (status < 0) return status;
  call.out = &out;
  status = run_converter(call);
  const int32_t channel = status < 0 ? status : open_binary(&out, access, type, header);
  if (channel < 0) {
    remove_file(out, type);
    return channel;
  }
  remember(channel, Direction::read, entry);
  return channel;
}

}  // namespace

int32_t FM__open_converting(const CMSG* spec, int32_t access, int32_t type, udHdr* header) {
  FM__drop_stale_conversions();
  const Converter_type* entry = converter_type(type % TYPE_MODULUS);
  CMSG foreign{};
  if (entry == nullptr || access == UD_ACC_SCRATCH || !foreign_format(&foreign)) {
    return open_binary(spec, access, type, header);
  }
  if (access == UD_ACC_READ) return open_converted(spec, access, type, *entry, foreign, header);
  // Appending or updating would convert the old parts a second time.
  if (access == UD_ACC_APPEND || access == UD_ACC_UPDATE) return CFI_INVALID_REQUEST;
  const int32_t channel = open_binary(spec, access, type, header);
  if (channel >= 0) remember(channel, Direction::write, *entry);
  return channel;
}

int32_t FM__close_converting(fmFcb* block, int32_t disposition) {
  FM__drop_stale_conversions();
  Conversion& record = conversions[static_cast<size_t>(block->channel)];
  const int32_t closed = fmClose(block, disposition);
  if (!record.in_use) return closed;
  const Conversion finished = record;
  if (finished.direction == Direction::read || closed < 0 || disposition != CFI_KEEP) {
    forget(record);
    return closed;
  }
  record = Conversion{};
  CMSG foreign{};
  if (!foreign_format(&foreign)) return 0;
  const Converter_call call{
      finished.entry->code, "DEST",        foreign, "SOURCE", tag_of(MACH_ask_local_machine()),
      "TEMPLATE",           finished.spec, nullptr};
  return run_converter(call);
}

void FM__drop_conversion(int32_t channel) {
  if (channel < 0 || channel >= CFI_CHANNEL_COUNT) return;
  Conversion& record = conversions[static_cast<size_t>(channel)];
  if (record.in_use) forget(record);
}

void FM__drop_stale_conversions() {
  for (int32_t channel = 0; channel < CFI_CHANNEL_COUNT; ++channel) {
    const Conversion& record = conversions[static_cast<size_t>(channel)];
    if (record.in_use && CFI__open_block(channel) != record.block) FM__drop_conversion(channel);
  }
}

void FM__reset_conversions() { conversions.fill(Conversion{}); }
