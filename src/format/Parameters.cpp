#include "Parameters.h"

#include <algorithm>
#include <cstdio>

namespace corvilen {

namespace {

std::string zeroPadded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace

int clampSpeed(int speed) { return std::clamp(speed, kSpeedMin, kSpeedMax); }

std::string padSpeed(int speed) { return zeroPadded(speed, 2); }

std::string padY(int y) { return zeroPadded(y, 3); }

bool breaksBoxRule(int y1, int y2) { return y1 > highestY1(y2); }

int highestY1(int y2) { return y2 - kMinimumBoxHeight; }

int clampY2(int y2) { return std::clamp(y2, kY2Min, kYMax); }

bool acceptedParameterKey(char character) {
  return (character >= '0' && character <= '9') || character == ',' || character == '.' ||
         character == '\b';
}

}  // namespace corvilen
