// The ready-made override tag examples that the Insert commands append.
#pragma once

#include <string>
#include <string_view>

namespace corvilen {

enum class TagExample {
  Italics,
  Bold,
  FontSize,
  Karaoke,
  White,
  Black,
  Red,
  Green,
  Blue,
  Gray,
  Yellow
};

// True when the example closes with a value taken from the event line.
bool exampleReadsLine(TagExample example);
// The appended text. Font size closes with columns 114-119 of the line and the
// colours with columns 135-145.
std::string tagExampleText(TagExample example, std::string_view eventLine);

}  // namespace corvilen
