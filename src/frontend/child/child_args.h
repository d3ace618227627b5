// The argument list of the next child of tolma (vant, the editor, a batch job), built
// through the child-process service: each entry becomes one word of the child's argv.
#pragma once

#include <cstdint>

#include "core/cmsg/cmsg_record.h"

class TOLM_argument_list {
 public:
  // Empties the service's argument list.
  TOLM_argument_list();
  // "-key", or "-key:value" when the value is not empty.
  void add_switch(const char* key, const char* value = "");
  void add_switch(const char* key, const CMSG& value);
  // A file name as one argument; a name beginning with "-" goes as "./name" so that
  // the child never reads it as a switch.
  void add_file(const CMSG& name);
  // A word as one argument, as it is (the words of a program setting).
  void add_word(const char* word);
  void add_word(const CMSG& word);
  // 0 while every entry fitted, else the first failure's status.
  int32_t status() const { return status_; }

 private:
  void keep_first_failure(int32_t status);
  int32_t status_ = 0;
};
