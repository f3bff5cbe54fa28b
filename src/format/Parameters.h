// Value rules of the scroll and banner parameters: speed, Y1 and Y2.
#pragma once

#include <string>

namespace corvilen {

inline constexpr int kSpeedMin = 1;
inline constexpr int kSpeedMax = 99;
inline constexpr int kY1Min = 0;
inline constexpr int kY2Min = 5;
inline constexpr int kYMax = 999;
// Y2 must be at least Y1 + kMinimumBoxHeight.
inline constexpr int kMinimumBoxHeight = 5;

int clampSpeed(int speed);
// Two digits, zero-padded ("01" to "99").
std::string padSpeed(int speed);
// Three digits, zero-padded ("000" to "999").
std::string padY(int y);

// The box rule: true when y1 > y2 - 5.
bool breaksBoxRule(int y1, int y2);
// The highest Y1 the rule allows for y2.
int highestY1(int y2);
// Y2 brought into 5..999.
int clampY2(int y2);

// A typed character the speed, Y1 and Y2 edits accept: a digit, a comma, a
// full stop or backspace.
bool acceptedParameterKey(char character);

}  // namespace corvilen
