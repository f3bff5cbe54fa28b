// The editor's small text rules on arbitrary input: time codes and their
// carry, typed times, tag colouring (8-bit and UTF-16) and the tag examples
// taken from an event line. Each must hold its promise for any bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Highlighting.h"
#include "TagExamples.h"
#include "TimeCode.h"
#include "TypedTime.h"

namespace {

using namespace corvilen;

void check(bool holds) {
  if (!holds) std::abort();
}

// Hours, minute tens and ones, second tens and ones, tenths, hundredths.
constexpr std::array<int, kTimeDigitCount> kNormalMax{9, 5, 9, 5, 9, 9, 9};
constexpr std::array<long long, kTimeDigitCount> kHundredths{360000, 60000, 6000, 1000, 100, 10, 1};

long long hundredthsOf(const TimeDigits& digits) {
  long long total = 0;
  for (int i = 0; i < kTimeDigitCount; ++i) total += digits[i] * kHundredths[i];
  return total;
}

bool isNormal(const TimeDigits& digits) {
  for (int i = 0; i < kTimeDigitCount; ++i)
    if (digits[i] < 0 || digits[i] > kNormalMax[i]) return false;
  return true;
}

std::string timeCodeOf(const TimeDigits& d) {
  std::string text = "0:00:00.00";
  for (int i = 0; i < kTimeDigitCount; ++i)
    text[static_cast<std::size_t>(kTimeDigitOffsets[i] - 1)] = static_cast<char>('0' + d[i]);
  return text;
}

// A spinner's up arrow on a shown time: one digit goes up by one within its
// range, and the carry must give the same moment in shown digits, or refuse.
void checkCarry(std::string_view bytes) {
  if (bytes.size() < kTimeDigitCount + 1) return;
  TimeDigits digits{};
  for (int i = 0; i < kTimeDigitCount; ++i)
    digits[i] = static_cast<unsigned char>(bytes[i]) % (kNormalMax[i] + 1);
  const int stepped = static_cast<unsigned char>(bytes[kTimeDigitCount]) % kTimeDigitCount;
  if (digits[stepped] >= kTimeDigitMax[stepped]) return;
  const long long before = hundredthsOf(digits);
  ++digits[stepped];
  const CarryResult carried = carryPass(digits);
  if (carried.refused) return;
  check(isNormal(carried.digits));
  check(hundredthsOf(carried.digits) == before + kHundredths[stepped]);
}

void checkTypedTime(std::string_view text) {
  const TypedTime typed = parseTypedTime(text);
  if (isTimeCode(text)) check(typed.status == TypedTimeStatus::Valid);
  if (typed.status != TypedTimeStatus::Valid) return;
  check(isNormal(typed.digits));
  // What was read writes back as a time code that reads the same.
  const std::string code = timeCodeOf(typed.digits);
  check(isTimeCode(code));
  check(parseTypedTime(code).digits == typed.digits);
}

template <typename Text>
void checkHighlighting(Text text) {
  const Highlighting result = highlightTags(text);
  const long long length = static_cast<long long>(text.size());
  long long end = 0;
  for (const ColourSpan& span : result.spans) {
    check(span.start >= end && span.length >= 0);
    end = static_cast<long long>(span.start) + span.length;
    check(end <= length);
  }
  if (result.caret) check(*result.caret >= 0 && *result.caret <= length);
}

void checkTagExamples(std::string_view line) {
  for (int i = 0; i <= static_cast<int>(TagExample::Yellow); ++i) {
    const auto example = static_cast<TagExample>(i);
    const std::string text = tagExampleText(example, line);
    // An example that takes nothing from the line is the same for every line.
    if (!exampleReadsLine(example)) check(text == tagExampleText(example, {}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkCarry(bytes);
  checkTypedTime(bytes);
  checkHighlighting(bytes);
  // The same bytes as UTF-16 code units, unpaired surrogates included.
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  checkHighlighting(std::u16string_view(wide));
  checkTagExamples(bytes);
  return 0;
}
