// Names each row of a table-driven test after the row's own name field.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Lets GoogleTest print a table row as its name instead of its raw bytes
// (which show heap addresses) when a check fails or the tests are listed.
// Put it beside the row type, in the same namespace.
#define CORVILEN_PRINT_ROW_NAME(Row) \
  [[maybe_unused]] void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

namespace corvilen::testing_support {

struct CaseName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace corvilen::testing_support
