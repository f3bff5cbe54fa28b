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

// A time in whole centiseconds as the digits a typed time gives; past
// 9:59:59.99 it is PastLimit, below zero NotATime.
TypedTime typedTimeOfCentiseconds(long long centiseconds);

// Times taken from the picture. A frame is on screen from its start until
// the next frame's start; times are whole centiseconds. An event starting
// on a frame starts at the last centisecond not after the frame's start;
// one ending with it ends at the last centisecond not after the next
// frame's start, so it covers all of the frame. Microseconds from the start
// of the video in, centiseconds out.
long long startCentisecondsForFrame(long long frameStartUs);
long long endCentisecondsForFrame(long long nextFrameStartUs);

}  // namespace corvilen
