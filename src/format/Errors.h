// The two errors that end an operation at the failing step: a list read at a
// bad index and a number that does not convert.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvilen {

class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(long long index);
};

class InvalidIntegerError : public std::invalid_argument {
 public:
  explicit InvalidIntegerError(std::string_view text);
};

// The text as a decimal whole number (an optional sign, leading zeros allowed,
// no spaces); anything else throws InvalidIntegerError.
int toInteger(std::string_view text);

}  // namespace corvilen
