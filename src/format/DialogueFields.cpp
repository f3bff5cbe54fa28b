#include "DialogueFields.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "TimeCode.h"

namespace corvilen {

namespace {

constexpr std::string_view kDialoguePrefix = "Dialogue:";
// Readers take up to three hour digits.
constexpr std::size_t kMostHourDigits = 3;

}  // namespace

DialogueFields readDialogueFields(std::string_view line) {
  DialogueFields result;
  if (!line.starts_with(kDialoguePrefix)) return result;
  const std::string_view rest = line.substr(kDialoguePrefix.size());
  std::size_t count = 0;
  std::size_t fieldStart = 0;
  const auto fieldEndsAt = [&](std::size_t comma) {
    result.fields[count++] = rest.substr(fieldStart, comma - fieldStart);
    fieldStart = comma + 1;
  };
  // The fields are short and every event's are read (checks, preview), so
  // the commas are found eight bytes at a time rather than one search each.
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2Cu;
    for (; count < 9 && at + 8 <= rest.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, rest.data() + at, 8);
      const std::uint64_t x = word ^ kCommas;
      // The high bit of each byte that is a comma, and of no other.
      std::uint64_t commas = ~(((x & kLow7) + kLow7) | x | kLow7);
      while (commas != 0 && count < 9) {
        fieldEndsAt(at + static_cast<std::size_t>(std::countr_zero(commas)) / 8);
        commas &= commas - 1;
      }
    }
  }
  for (; count < 9 && at < rest.size(); ++at)
    if (rest[at] == ',') fieldEndsAt(at);
  result.fields[9] = rest.substr(fieldStart);
  result.status = count < 9 ? DialogueFields::Status::TooFewFields : DialogueFields::Status::Read;
  return result;
}

std::optional<long long> dialogueTime(std::string_view field) {
  const std::optional<TimeCodeReading> time = readTimeCode(trimmedField(field));
  if (!time || time->hours.size() > kMostHourDigits) return std::nullopt;
  return time->milliseconds();
}

bool isDialogueTime(std::string_view field) {
  // A whole time code of one hour digit is what readTimeCode takes with
  // the fewest hour digits.
  field = trimmedField(field);
  return (field.size() == 10 && centisecondsOf(field)) || dialogueTime(field).has_value();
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
