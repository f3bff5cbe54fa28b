// The five code vocabularies: which user-interface choice stands for which
// fixed-width code, and back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "EventLine.h"

namespace corvilen {

enum class Vocabulary { Position, Color, Size, Emphasis, Font };

struct Choice {
  std::string_view item;  // the combo box item (for positions: the place)
  std::string_view code;  // exactly the field's width
};

// Every choice of a vocabulary, in item order. For positions the order is
// that of the radio buttons RadioButton1 to RadioButton8.
std::span<const Choice> choices(Vocabulary vocabulary);
// The field a vocabulary's codes are written into.
Field fieldOf(Vocabulary vocabulary);

// The code of item index (throws std::out_of_range for an index outside the table).
std::string_view codeOfChoice(Vocabulary vocabulary, int index);
// The index whose code equals the field's characters exactly, over their
// whole width; nullopt when none does.
std::optional<int> choiceOfCode(Vocabulary vocabulary, std::string_view fieldCharacters);
// The same, read from the field's columns of an event line.
std::optional<int> choiceInLine(Vocabulary vocabulary, std::string_view line);

// Whether an event of the type may stand at the position choice (0-7, in the
// radio buttons' order): a subtitle anywhere, a scroll text only in the top
// row, a banner only in the left column.
bool typeOffersPosition(EventType type, int choice);

}  // namespace corvilen
