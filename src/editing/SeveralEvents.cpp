// The position, font boxes and event type over several selected events: one
// step for all of them, or none changed.
#include <algorithm>

#include "Codes.h"
#include "EventEditor.h"

namespace corvilen {

namespace {

// "Event 4", "Events 4 and 9", "Events 4, 9, 12, 15, 20 and 7 more".
QString namedEvents(const std::vector<int>& events) {
  constexpr std::size_t kNamed = 5;
  const std::size_t named = std::min(events.size(), kNamed);
  QString list;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) list += (i + 1 == named && events.size() <= kNamed) ? " and " : ", ";
    list += QString::number(events[i] + 1);
  }
  if (events.size() > kNamed) list += QString(" and %1 more").arg(events.size() - kNamed);
  return (events.size() == 1 ? "Event " : "Events ") + list;
}

Outcome refusedFor(const std::vector<int>& events, const QString& why) {
  return Outcome::refused(QString("%1 %2. No event was changed.").arg(namedEvents(events), why),
                          "Caution!");
}

QString endsBefore(const std::vector<int>& events, const char* fieldName, Field field) {
  return QString("%1 no %2: %3 before columns %4-%5")
      .arg(events.size() == 1 ? "has" : "have", fieldName,
           events.size() == 1 ? "its line ends" : "their lines end")
      .arg(field.firstColumn)
      .arg(field.firstColumn + field.width - 1);
}

// The field's characters as they stand in a line that holds it.
std::string_view fieldIn(std::string_view line, Field field) {
  return line.substr(static_cast<std::size_t>(field.firstColumn - 1),
                     static_cast<std::size_t>(field.width));
}

// What the status bar says once several events took the change.
void tellHowMany(Outcome& outcome, StepName name, std::size_t events) {
  outcome.messages.push_back({Message::Form::StatusBar,
                              QString("%1 set for %2 events.").arg(stepText(name)).arg(events),
                              {}});
}

// The events whose lines end before the field.
std::vector<int> shortOf(const ScriptDocument& document, const std::vector<int>& events,
                         Field field) {
  std::vector<int> short_;
  for (const int event : events)
    if (!holdsField(document.line(event), field)) short_.push_back(event);
  return short_;
}

}  // namespace

std::vector<int> EventEditor::withCurrent(const std::vector<int>& chosen) const {
  std::vector<int> events = chosen;
  const auto place = std::lower_bound(events.begin(), events.end(), current());
  if (place == events.end() || *place != current()) events.insert(place, current());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  return events;
}

Outcome EventEditor::setPositionOf(const std::vector<int>& chosen, std::string_view code) {
  return attempt([&](Outcome& outcome) {
    // Without a current event: the list's error, as for one event.
    document_.line(current());
    if (code.empty()) {
      outcome = Outcome::unchanged();
      return;
    }
    const Field field = fieldOf(Vocabulary::Position);
    const std::vector<int> events = withCurrent(chosen);
    if (const std::vector<int> short_ = shortOf(document_, events, field); !short_.empty()) {
      outcome = refusedFor(short_, endsBefore(short_, "position field", field));
      return;
    }
    // The buttons a scroll text or a banner does not offer are disabled for
    // one event; several are held to the same rule.
    if (const std::optional<int> choice = choiceOfCode(Vocabulary::Position, code)) {
      std::vector<int> misplaced;
      for (const int event : events) {
        EventType type{};
        if (detectEventType(document_.line(event), type) && !typeOffersPosition(type, *choice))
          misplaced.push_back(event);
      }
      if (!misplaced.empty()) {
        outcome = refusedFor(misplaced,
                             QString("cannot stand there: a scroll text takes only the top row, a "
                                     "banner only the left column"));
        return;
      }
    }
    std::vector<std::pair<int, std::string>> lines;
    lines.reserve(events.size());
    for (const int event : events) {
      const std::string_view line = document_.line(event);
      if (fieldIn(line, field) != code) lines.emplace_back(event, replaceField(line, field, code));
    }
    writeLines(StepName::Position, lines);
    tellHowMany(outcome, StepName::Position, events.size());
  });
}

Outcome EventEditor::pickFontCodesOf(const std::vector<int>& chosen, FontBoxes& boxes,
                                     StepName name) {
  constexpr std::array<Vocabulary, 4> kVocabularies{Vocabulary::Color, Vocabulary::Size,
                                                    Vocabulary::Emphasis, Vocabulary::Font};
  constexpr std::array<const char*, 4> kFieldNames{"color field", "size field", "emphasis field",
                                                   "font field"};
  const std::size_t box = name == StepName::Size       ? 1
                          : name == StepName::Emphasis ? 2
                          : name == StepName::Font     ? 3
                                                       : 0;
  return attempt([&](Outcome& outcome) {
    document_.line(current());
    const int item = boxes[box].item;
    std::vector<int> others = withCurrent(chosen);
    others.erase(std::find(others.begin(), others.end(), current()));
    const Field field = fieldOf(kVocabularies[box]);
    // A box without a picked item has nothing to give the others.
    if (item >= 0) {
      if (const std::vector<int> short_ = shortOf(document_, others, field); !short_.empty()) {
        outcome = refusedFor(short_, endsBefore(short_, kFieldNames[box], field));
        return;
      }
    }
    const auto scope = document_.step(name);
    outcome = pickFontCodes(boxes, name);
    if (!outcome.done() || item < 0) return;
    const std::string_view code = codeOfChoice(kVocabularies[box], item);
    std::vector<std::pair<int, std::string>> lines;
    lines.reserve(others.size());
    for (const int event : others) {
      const std::string_view line = document_.line(event);
      if (fieldIn(line, field) != code) lines.emplace_back(event, replaceField(line, field, code));
    }
    document_.setLines(std::move(lines));
    tellHowMany(outcome, name, others.size() + 1);
  });
}

Outcome EventEditor::setEventTypeOf(const std::vector<int>& chosen, EventType type) {
  return attempt([&](Outcome& outcome) {
    document_.line(current());
    const std::vector<int> events = withCurrent(chosen);
    const Field position = fieldOf(Vocabulary::Position);
    // The position field ends after the effect field, so a line that holds it
    // holds both.
    if (const std::vector<int> short_ = shortOf(document_, events, position); !short_.empty()) {
      outcome =
          refusedFor(short_, QString("cannot take an event type: %1 before column %2")
                                 .arg(short_.size() == 1 ? "its line ends" : "their lines end")
                                 .arg(position.firstColumn + position.width - 1));
      return;
    }
    const auto scope = document_.step(StepName::EventType);
    const std::string_view tag = typeTag(type);
    const std::string_view effect = effectWithSeparator(type);
    const std::string_view place = defaultPosition(type);
    // Every event is given, so that each entry takes the tag even where the
    // line already holds the type's defaults.
    std::vector<std::pair<int, std::string>> lines;
    lines.reserve(events.size());
    const auto placeAt = static_cast<std::size_t>(position.firstColumn - 1);
    for (const int event : events) {
      std::string line = replaceField(document_.line(event), columns::kEffectWithSeparator, effect);
      if (fieldIn(line, position) != place) line.replace(placeAt, place.size(), place);
      lines.emplace_back(event, std::move(line));
    }
    document_.setLines(std::move(lines), tag);
    tellHowMany(outcome, StepName::EventType, events.size());
  });
}

}  // namespace corvilen
