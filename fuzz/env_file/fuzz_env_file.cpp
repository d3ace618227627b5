// An environment file loaded as start-up loads it (definitions, quoting, references,
// #if machine blocks, #include), then every name it defines translated, through the
// translation that returns the module's text and through the counted-string one with a
// small and a full buffer, and references expanded.
//
// The file may include $HOME/inc.dat, which the harness provides, or itself
// ($HOME/env.dat): HOME names the scratch directory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/mem/sm.h"
#include "core/cmsg/cmsg_record.h"
#include "services/env/env.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::string_view FUZZ__INCLUDED =
    "INC=included\n#if other\nINC=other\n#endif\nREF=${INC}_$HOME\n";
constexpr size_t FUZZ__MAX_NAMES = 32;
constexpr int32_t FUZZ__SMALL_BUFFER = 8;

// An include names a file of the scratch directory, as $HOME/name or ${HOME}/name, so a
// run never depends on what else the machine holds (nor reads its devices and FIFOs).
bool FUZZ__includes_outside(std::string_view text) {
  constexpr std::string_view directive = "#include";
  for (size_t at = text.find(directive); at != std::string_view::npos;
       at = text.find(directive, at + 1)) {
    std::string_view rest = text.substr(at + directive.size());
    rest = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    bool in_home = false;
    for (const std::string_view home : {"$HOME/", "${HOME}/"}) {
      if (rest.substr(0, home.size()) == home) {
        rest.remove_prefix(home.size());
        in_home = true;
        break;
      }
    }
    if (!in_home || rest.find_first_of("/$") != std::string_view::npos) return true;
  }
  return false;
}

// The names that begin lines, as the loader would read them (and some it would not).
std::vector<std::string> FUZZ__names(std::string_view text) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < text.size() && names.size() < FUZZ__MAX_NAMES) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    const size_t stop = line.find_first_of("= \t");
    if (stop != 0 && !line.empty()) names.emplace_back(line.substr(0, stop));
    at = end + 1;
  }
  return names;
}

// A raise leaves the bodies below by a long jump: what they build lives here, not in
// their frames, so nothing is left unfreed.
std::string FUZZ__path;
std::string FUZZ__reference;

void FUZZ__translate(void* context) {
  const std::string& name = *static_cast<const std::string*>(context);
  ENV_translate_variable(name.c_str());
  CMSG counted{};
  counted.length = static_cast<int32_t>(std::min<size_t>(name.size(), L_SPEC));
  std::memcpy(counted.text, name.data(), static_cast<size_t>(counted.length));
  for (int32_t maximum : {FUZZ__SMALL_BUFFER, L_SPEC}) {
    CMSG value{};
    int32_t status = 0;
    env_ftn_translate_variable_(&counted, &maximum, &value, &status);
  }
  FUZZ__reference = "${" + name + "}/$" + name;
  int32_t status = 0;
  if (char* expanded = ENV_expand_name(FUZZ__reference.c_str(), &status)) SM_free(expanded);
}

void FUZZ__load(void*) { ENV_load_file(FUZZ__path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (FUZZ__includes_outside(text)) return -1;
  const std::vector<std::string> names = FUZZ__names(text);
  FUZZ_start_input();
  FUZZ_write_file("inc.dat",
                  {reinterpret_cast<const uint8_t*>(FUZZ__INCLUDED.data()), FUZZ__INCLUDED.size()});
  FUZZ_write_file("env.dat", {data, size});
  FUZZ__path = FUZZ_scratch_directory() + "/env.dat";
  // Errors in the file are raised, as start-up raises them; the translations still run,
  // with what the load kept (a name may raise too: KORA_ROOT_DIR undefined).
  FUZZ_run_catching(FUZZ__load, nullptr);
  for (std::string name : names) FUZZ_run_catching(FUZZ__translate, &name);
  FUZZ_end_input();
  return 0;
}
