// A start or end time typed as text, "H:MM:SS.cc".
#pragma once

#include <string_view>

#include "TimeCode.h"

namespace corvilen {

enum class TypedTimeStatus {
  Valid,
  NotATime,   // not H:MM:SS.cc with minutes and seconds below 60
  PastLimit,  // a time, but past 9:59:59.99, where the time code ends
};

struct TypedTime {
  TypedTimeStatus status = TypedTimeStatus::NotATime;
  TimeDigits digits{};  // hours first; set only when Valid
};

// Reads "H:MM:SS.cc" (spaces around it are ignored). Hours may have more
// digits only to be told that they are past the limit.
TypedTime parseTypedTime(std::string_view text);

}  // namespace corvilen
