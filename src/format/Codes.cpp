#include "Codes.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace corvilen {

namespace {

// In radio button order, RadioButton1 to RadioButton8.
constexpr std::array<Choice, 8> kPositions{{
    {"top left", "\\a5   "},
    {"top centre", "\\a6   "},
    {"top right", "\\a7   "},
    {"middle left", "\\a9   "},
    {"bottom left", "\\a1   "},
    {"bottom centre", "\\a2   "},
    {"bottom right", "\\a3   "},
    {"middle right", "\\a11  "},
}};

// Hexadecimal digits in the script's blue-green-red order.
constexpr std::array<Choice, 12> kColors{{
    {"White", "\\c&HFFFFFF;"},
    {"Black", "\\c&H000000;"},
    {"Red", "\\c&H0000FF;"},
    {"Green", "\\c&H008000;"},
    {"Blue", "\\c&HFF0000;"},
    {"Gray", "\\c&H808080;"},
    {"Yellow", "\\c&H00FFFF;"},
    {"Light red", "\\c&H8080FF;"},
    {"Light green", "\\c&H00FF00;"},
    {"Light blue", "\\c&HFF8080;"},
    {"Light gray", "\\c&HC0C0C0;"},
    {"Light yellow", "\\c&H80FFFF;"},
}};

constexpr std::array<Choice, 10> kSizes{{
    {"10", "\\fs10  "},
    {"20", "\\fs20  "},
    {"30", "\\fs30  "},
    {"40", "\\fs40  "},
    {"50", "\\fs50  "},
    {"60", "\\fs60  "},
    {"70", "\\fs70  "},
    {"80", "\\fs80  "},
    {"90", "\\fs90  "},
    {"100", "\\fs100 "},
}};

constexpr std::array<Choice, 4> kEmphases{{
    {"Normal", "\\b0    \\i0    "},
    {"Bold", "\\b1    \\i0    "},
    {"Italic", "\\b0    \\i1    "},
    {"Bold+Italic", "\\b1    \\i1    "},
}};

constexpr std::array<Choice, 10> kFonts{{
    {"Arial", "\\fnArial\\           "},
    {"Arial Black", "\\fnArial Black\\     "},
    {"Comic Sans MS", "\\fnComic Sans MS\\   "},
    {"Courier New", "\\fnCourier New\\     "},
    {"Impact", "\\fnImpact\\          "},
    {"Times New Roman", "\\fnTimes New Roman\\ "},
    {"Diploma", "\\fnDiploma\\         "},
    {"Transistor", "\\fnTransistor\\      "},
    {"Jester", "\\fnJester\\          "},
    {"Invitation", "\\fnInvitation\\      "},
}};

}  // namespace

std::span<const Choice> choices(Vocabulary vocabulary) {
  switch (vocabulary) {
    case Vocabulary::Position:
      return kPositions;
    case Vocabulary::Color:
      return kColors;
    case Vocabulary::Size:
      return kSizes;
    case Vocabulary::Emphasis:
      return kEmphases;
    case Vocabulary::Font:
      return kFonts;
  }
  throw std::invalid_argument("Unknown vocabulary");
}

Field fieldOf(Vocabulary vocabulary) {
  switch (vocabulary) {
    case Vocabulary::Position:
      return columns::kPosition;
    case Vocabulary::Color:
      return columns::kColor;
    case Vocabulary::Size:
      return columns::kSize;
    case Vocabulary::Emphasis:
      return columns::kEmphasis;
    case Vocabulary::Font:
      return columns::kFont;
  }
  throw std::invalid_argument("Unknown vocabulary");
}

std::string_view codeOfChoice(Vocabulary vocabulary, int index) {
  const std::span<const Choice> table = choices(vocabulary);
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
    throw std::out_of_range("No choice " + std::to_string(index) + " in this vocabulary");
  }
  return table[static_cast<std::size_t>(index)].code;
}

std::optional<int> choiceOfCode(Vocabulary vocabulary, std::string_view fieldCharacters) {
  const std::span<const Choice> table = choices(vocabulary);
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index].code == fieldCharacters) return static_cast<int>(index);
  }
  return std::nullopt;
}

std::optional<int> choiceInLine(Vocabulary vocabulary, std::string_view line) {
  return choiceOfCode(vocabulary, readField(line, fieldOf(vocabulary)));
}

bool typeOffersPosition(EventType type, int choice) {
  // RadioButton1 to RadioButton8: top left, centre, right, middle left,
  // bottom left, centre, right, middle right.
  static constexpr std::array<bool, 8> kScroll{true, true, true, false, false, false, false, false};
  static constexpr std::array<bool, 8> kBanner{true, false, false, true, true, false, false, false};
  if (choice < 0 || choice >= 8) return false;
  const auto index = static_cast<std::size_t>(choice);
  switch (type) {
    case EventType::Scroll:
      return kScroll[index];
    case EventType::Banner:
      return kBanner[index];
    case EventType::Subtitle:
      break;
  }
  return true;
}

}  // namespace corvilen
