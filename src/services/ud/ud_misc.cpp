// Small services of the layer: option tokens, queries, the privilege check, the directory
// part of a path and the hooks that this platform answers with fixed values.
#include <grp.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/ud/ud.h"
#include "services/ud/ud_internal.h"

namespace {

// Splits option strings into tokens, answers numbered queries and checks privileges by group
// membership. The login name in udLogname is shared state: query 12 and udChkPriv call udInit2
// when it is still empty. udChkPriv then looks for the privilege's group among those of the
// process.
constexpr int32_t PRIVILEGE_COUNT = 16;
// Indexed by privilege number, so the order matters: 7 gives MANAGER and 12 gives USE_CLI.
constexpr char prvTbl[PRIVILEGE_COUNT][16] = {"",        "", "", "", "",        "", "", "MANAGER",
                                              "PLOTTER", "", "", "", "USE_CLI", "", "", ""};

bool group_named(gid_t gid, const std::string& wanted) {
  long hint = sysconf(_SC_GETGR_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 16384);
  group entry{};
  group* found = nullptr;
  return getgrgid_r(gid, &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
         found->gr_name != nullptr && wanted == found->gr_name;
}

}  // namespace

bool UD__directory_of(const char* path, char (&dir)[L_SPEC + 1]) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash == nullptr ? "." : slash == path ? "/" : path;
  const size_t length = slash == nullptr || slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length > static_cast<size_t>(L_SPEC)) return false;
  std::memcpy(dir, name, length);
  dir[length] = '\0';
  return true;
}

// Takes one token and moves position behind it. With "-a=b-c" from 0, the key is "A", the value
// "b" and position becomes 4; the next call yields "C". Keys are folded in place and the token
// points into options, which must outlive it. At the end both lengths are 0.
int32_t udParse(CMSG* options, int32_t* position, udToken* token) {
  const int32_t length = CMSG_bounded_length(*options);
  char* text = options->text;
  int32_t p = *position < 0 ? 0 : *position;
  while (p < length && text[p] == '-') ++p;
  const int32_t key_start = p;
  while (p < length && text[p] != '-' && text[p] != '=') {
    text[p] = UD__to_upper(text[p]);
    ++p;
  }
  token->key = text + key_start;
  token->key_length = p - key_start;
  token->value_length = 0;
  if (p < length && text[p] == '=') {
    const int32_t value_start = ++p;
    while (p < length && text[p] != '-') ++p;
    token->value_length = p - value_start;
    token->value = text + value_start;
  } else {
    token->value = text + p;
  }
  *position = p;
  return 0;
}

int32_t udQuery(int32_t item, void* out) {
  auto* number = static_cast<int32_t*>(out);
  switch (item) {
    case 11: *number = 0; return 0;
    case 14: *number = 253; return 0;
    case 21: *number = 103; return 0;
    case 12: {
      if (udLogname.length == 0) udInit2();
      auto* name = static_cast<CFI_text<16>*>(out);
      // A longer name is cut to the 16 characters of the caller's record.
      const int32_t n = udLogname.length < 16 ? udLogname.length : 16;
      std::memcpy(name->text, udLogname.text, static_cast<size_t>(n));
      name->length = n;
      return 0;
    }
    default: return CFI_INVALID_REQUEST;
  }
}

int32_t udSetup() { return CFI_BAD_PARAMETER; }

int32_t udTerm() { return 0; }

int32_t udDebug(int32_t* /*status*/) { return 0; }

// Each privilege needs its own group, "KORA_" and the privilege's name; a privilege
// without a name is never held.
int32_t udChkPriv(int32_t privilege) {
  if (privilege < 0 || privilege >= PRIVILEGE_COUNT || prvTbl[privilege][0] == '\0') return 0;
  if (udLogname.length == 0 && udInit2() == 0) return 0;
  const std::string wanted = std::string("KORA_") + prvTbl[privilege];
  // A size of 0 only asks for the number of groups.
  const int count = getgroups(0, nullptr);
  if (count < 0) return 0;
  std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
  const int filled = getgroups(count, groups.data());
  if (filled < 0) return 0;
  groups.resize(static_cast<size_t>(filled));
  // The system's list need not include the effective group, so it is added; a duplicate merely
  // repeats a lookup.
  groups.push_back(getegid());
  for (gid_t gid : groups) {
    if (group_named(gid, wanted)) return 1;
  }
  return 0;
}
