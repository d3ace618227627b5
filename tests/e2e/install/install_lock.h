// `cmake --install` writes the build tree's install_manifest.txt: a test that installs
// holds this lock while it installs and while it reads the manifest, so that another
// test's install cannot replace the list under it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/programs.h"

class InstallManifestLock {
 public:
  InstallManifestLock() : descriptor_(open(built_file("install.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (descriptor_ >= 0) flock(descriptor_, LOCK_EX);
  }
  ~InstallManifestLock() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  InstallManifestLock(const InstallManifestLock&) = delete;
  InstallManifestLock& operator=(const InstallManifestLock&) = delete;

 private:
  int descriptor_;
};
