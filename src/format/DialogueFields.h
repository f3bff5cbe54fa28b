// The comma-separated fields of a "Dialogue:" line, as players and the ASS
// standard read them, and the times in them. The one reader of these fields:
// the export reads every event through it, and the preview takes the
// export's fields (its times come from the columns, EventTimes.h).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace corvilen {

struct DialogueFields {
  enum class Status {
    Read,
    NotDialogue,   // the line does not begin with "Dialogue:"
    TooFewFields,  // fewer than ten fields
  };
  Status status = Status::NotDialogue;
  // Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text,
  // each as it stands between the commas (the text takes every comma after
  // the ninth).
  std::array<std::string_view, 10> fields;

  std::string_view start() const { return fields[1]; }
  std::string_view end() const { return fields[2]; }
  std::string_view text() const { return fields[9]; }
};

DialogueFields readDialogueFields(std::string_view line);

// Blanks and tabs around a field removed. Inline: every field of every
// event is trimmed when the checks read a script.
inline std::string_view trimmedField(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

// A start or end field in milliseconds: H:MM:SS.cc with one to three hour
// digits, minutes and seconds below 60, blanks around it ignored; nullopt for
// anything else.
std::optional<long long> dialogueTime(std::string_view field);
// dialogueTime(field).has_value(), sooner for the editor's own layout.
bool isDialogueTime(std::string_view field);

// Both times of a Dialogue line, as the export writes them; nullopt when the
// export leaves the line out for its fields or times.
struct DialogueTimes {
  long long start = 0;
  long long end = 0;
};
std::optional<DialogueTimes> dialogueTimes(std::string_view line);

}  // namespace corvilen
