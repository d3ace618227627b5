// Names of value-parameterised test cases: short, stable words (gtest would otherwise
// name each case by its index and CTest by a byte dump of its parameter).
#pragma once

#include <gtest/gtest.h>

#include <string>

// A case named by its parameter's `name` field.
struct CaseNamedByField {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
