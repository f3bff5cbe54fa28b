// The parameters the type selector shows from an event line, and the text
// field's length.
#include <gtest/gtest.h>

#include "CaseName.h"
#include "EventLine.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

// The effect field is overwritten in place, so the later columns stand where the template has
// them.
std::string lineOf(EventType type) {
  return replaceField(templateLine(TemplateEnd::TenSeconds), columns::kEffectWithSeparator,
                      effectWithSeparator(type));
}

// A parameter the type lacks is expected as an empty string. ScrollEndingInItsSpeed cuts the line
// after column 76, the last digit of 30 in " Scroll Up;30;000;050, " written from column 64, so
// the speed survives while y1 and y2 come back empty.
struct ParametersCase {
  const char* name;
  std::string line;
  EventType type;
  EffectParameters expected;
};
CORVILEN_PRINT_ROW_NAME(ParametersCase)

const ParametersCase kCases[] = {
    {"ScrollDefaults", lineOf(EventType::Scroll), EventType::Scroll, {"30", "000", "050"}},
    {"BannerDefault", lineOf(EventType::Banner), EventType::Banner, {"30", "", ""}},
    {"SubtitleHasNone", lineOf(EventType::Subtitle), EventType::Subtitle, {"", "", ""}},
    {"ScrollEndingInItsSpeed",
     lineOf(EventType::Scroll).substr(0, 76),
     EventType::Scroll,
     {"30", "", ""}},
};

class EffectParametersTest : public testing::TestWithParam<ParametersCase> {};

TEST_P(EffectParametersTest, ReadsWhatTheTypeKeeps) {
  const EffectParameters got = effectParameters(GetParam().line, GetParam().type);
  EXPECT_EQ(got.speed, GetParam().expected.speed);
  EXPECT_EQ(got.y1, GetParam().expected.y1);
  EXPECT_EQ(got.y2, GetParam().expected.y2);
}

INSTANTIATE_TEST_SUITE_P(EventLine, EffectParametersTest, testing::ValuesIn(kCases), CaseName());

TEST(TextLengthTest, CountsTheBytesAfterTheFixedPart) {
  const std::string line = templateLine(TemplateEnd::TenSeconds);
  // The template has 154 characters and a fixed part of 146, so both sides give 8.
  EXPECT_EQ(textLength(line), readText(line).size());
  EXPECT_EQ(textLength(line.substr(0, 146)), 0U);
  // A line shorter than the fixed part must give 0; a bare unsigned 20 - 146 would wrap round to a
  // huge length.
  EXPECT_EQ(textLength(line.substr(0, 20)), 0U);
}

}  // namespace
}  // namespace corvilen
