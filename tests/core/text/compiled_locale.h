// Test helpers for code that depends on the user's locale: an environment variable
// set for one test, and a locale compiled into a fresh directory for LOCPATH.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    if (had_value_) old_value_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_value_) {
      setenv(name_, old_value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_value_ = false;
  std::string old_value_;
};

// A locale compiled into a fresh directory; empty when the system cannot compile it.
class CompiledLocale {
 public:
  CompiledLocale(const char* source, const char* charmap, const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velt_locale_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    const std::string target = directory_ + "/" + name;
    const char* argv[] = {"localedef", "-i", source, "-f", charmap, target.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int status = -1;
    if (posix_spawnp(&child, "localedef", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
      waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    compiled_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~CompiledLocale() {
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  bool compiled() const { return compiled_; }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  bool compiled_ = false;
};
