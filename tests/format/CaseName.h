// Names each row of a table-driven test after the row's own name field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace corvilen::testing_support {

struct CaseName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace corvilen::testing_support
