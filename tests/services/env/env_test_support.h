// Fixture of the environment tests: a fresh module, a temporary working directory, the
// search variables cleared (and restored afterwards) and raises caught.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/mem/sm.h"
#include "services/env/env.h"
#include "support/raise_catcher.h"
#include "support/temp_dir.h"

class EnvTest : public testing::Test {
 protected:
  EnvTest() : dir_(true) {
    SM_init_module();
    for (const char* name : {"KORA_ENV_FILE", "HOME", "KORA_ROOT_DIR"}) unset(name);
    ENV__reset_module();
    ENV_init_module();
  }

  ~EnvTest() override {
    ENV__reset_module();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

  // Process variables changed through these come back at the end of the test.
  void set(const std::string& name, const std::string& value) {
    save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    save(name);
    unsetenv(name.c_str());
  }

  // Writes a file (path relative to the working directory) with the given mode.
  std::string write(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  std::string dir_file(const std::string& name) const { return dir_.file(name); }

  // The translation, or "(null)".
  static std::string translation(const char* name) {
    const char* value = ENV_translate_variable(name);
    return value != nullptr ? value : "(null)";
  }

  RaiseCatcher catcher_;

 private:
  void save(const std::string& name) {
    for (const auto& entry : saved_) {
      if (entry.first == name) return;
    }
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
  }

  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
