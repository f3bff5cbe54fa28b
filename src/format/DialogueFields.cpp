#include "DialogueFields.h"

#include "TimeCode.h"

namespace corvilen {

namespace {

constexpr std::string_view kDialoguePrefix = "Dialogue:";
// Readers take up to three hour digits.
constexpr std::size_t kMostHourDigits = 3;

}  // namespace

std::string_view trimmedField(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

DialogueFields readDialogueFields(std::string_view line) {
  DialogueFields result;
  if (!line.starts_with(kDialoguePrefix)) return result;
  std::string_view rest = line.substr(kDialoguePrefix.size());
  std::size_t count = 0;
  for (; count < 9; ++count) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    result.fields[count] = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
  }
  result.fields[9] = rest;
  result.status = count < 9 ? DialogueFields::Status::TooFewFields : DialogueFields::Status::Read;
  return result;
}

std::optional<long long> dialogueTime(std::string_view field) {
  const std::optional<TimeCodeReading> time = readTimeCode(trimmedField(field));
  if (!time || time->hours.size() > kMostHourDigits) return std::nullopt;
  return time->milliseconds();
}

std::optional<DialogueTimes> dialogueTimes(std::string_view line) {
  const DialogueFields fields = readDialogueFields(line);
  if (fields.status != DialogueFields::Status::Read) return std::nullopt;
  const std::optional<long long> start = dialogueTime(fields.start());
  const std::optional<long long> end = dialogueTime(fields.end());
  if (!start || !end) return std::nullopt;
  return DialogueTimes{*start, *end};
}

}  // namespace corvilen
