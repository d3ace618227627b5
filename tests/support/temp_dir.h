// A fresh temporary directory for a test, removed with everything in it when
// the object goes. With enter = true the test runs inside it (the previous
// working directory comes back at the end).
//
//   TempDir dir(true);
//   write_file(dir.path() + "/a.txt", ...);
#pragma once

#include <string>

class TempDir {
 public:
  explicit TempDir(bool enter = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_directory_;
};
