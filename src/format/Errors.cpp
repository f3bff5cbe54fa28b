#include "Errors.h"

#include <limits>

namespace corvilen {

ListIndexError::ListIndexError(long long index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

namespace {

std::string invalidIntegerMessage(std::string_view text) {
  // Appended piece by piece: GCC 12 warns falsely about chained operator+ here.
  std::string message = "'";
  message.append(text);
  message.append("' is not a valid integer value");
  return message;
}

}  // namespace

InvalidIntegerError::InvalidIntegerError(std::string_view text)
    : std::invalid_argument(invalidIntegerMessage(text)) {}

int toInteger(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) throw InvalidIntegerError(text);

  // One past INT_MAX, so that INT_MIN still fits.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  long long value = 0;
  for (const char character : digits) {
    if (character < '0' || character > '9') throw InvalidIntegerError(text);
    value = value * 10 + (character - '0');
    if (value > kLimit) throw InvalidIntegerError(text);
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) throw InvalidIntegerError(text);
  return static_cast<int>(value);
}

}  // namespace corvilen
