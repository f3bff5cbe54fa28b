#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CaseName.h"
#include "DialogueFields.h"
#include "EventLine.h"

namespace corvilen {
namespace {

using testing_support::CaseName;

struct TimesRow {
  const char* name;
  std::string line;
  std::optional<long long> start;  // nullopt: the line is left out
  long long end = 0;
};
CORVILEN_PRINT_ROW_NAME(TimesRow)

std::string native(std::string_view start, std::string_view end) {
  std::string line =
      replaceField(templateLine(TemplateEnd::TenSeconds), columns::kStartTime, start);
  return replaceField(line, columns::kEndTime, end);
}

class DialogueTimesTable : public testing::TestWithParam<TimesRow> {};

// The preview and the export read times through this one reader, so a line
// is shown exactly when it is exported.
TEST_P(DialogueTimesTable, ReadsBothTimesOrLeavesTheLineOut) {
  const std::optional<DialogueTimes> times = dialogueTimes(GetParam().line);
  // The quick test of a time the export's warnings use says the same.
  const DialogueFields fields = readDialogueFields(GetParam().line);
  for (const std::string_view field : {fields.start(), fields.end()})
    EXPECT_EQ(isDialogueTime(field), dialogueTime(field).has_value()) << field;
  ASSERT_EQ(times.has_value(), GetParam().start.has_value());
  if (!times) return;
  EXPECT_EQ(times->start, *GetParam().start);
  EXPECT_EQ(times->end, GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(
    DialogueFields, DialogueTimesTable,
    testing::Values(
        TimesRow{"NativeLine", native("0:01:02.03", "1:00:00.50"), 62030, 3600500},
        TimesRow{"MinuteTensAboveFive", native("0:61:00.00", "0:00:05.00"), std::nullopt},
        TimesRow{"SecondTensAboveFive", native("0:00:05.00", "0:00:75.00"), std::nullopt},
        TimesRow{"ThreeHourDigitsAndBlanks", "Dialogue: 0, 123:00:00.00 ,0:00:01.00,a,b,0,0,0,,t",
                 442800000, 1000},
        TimesRow{"FourHourDigits", "Dialogue: 0,1234:00:00.00,0:00:01.00,a,b,0,0,0,,t",
                 std::nullopt},
        TimesRow{"TenCharactersNotATimeCode", native("0:00:01:00", "0.00:05.00"), std::nullopt},
        TimesRow{"TwoHourDigitsInTenCharacters", "Dialogue: 0,\t10:00:01.0,0:00:01.00,a,b,0,0,0,,t",
                 std::nullopt},
        TimesRow{"LetterInTheTime", "Dialogue: 0,0:0a:00.00,0:00:01.00,a,b,0,0,0,,t", std::nullopt},
        TimesRow{"TooFewFields", "Dialogue: 0,0:00:00.00,0:00:01.00,a,b", std::nullopt},
        TimesRow{"NotDialogue", "Comment: 0,0:00:00.00,0:00:01.00,a,b,0,0,0,,t", std::nullopt}),
    CaseName());

TEST(DialogueFieldsTest, TheTextKeepsItsCommas) {
  const DialogueFields read = readDialogueFields("Dialogue: 0,a,b,c,d,e,f,g,h,one, two, three");
  ASSERT_EQ(read.status, DialogueFields::Status::Read);
  EXPECT_EQ(read.text(), "one, two, three");
  EXPECT_EQ(read.fields[0], " 0");
}

// Fields of every length up to a few words, commas next to each other and
// at word edges, bytes next to a comma's value: the fields are those a
// plain split at the first nine commas gives.
TEST(DialogueFieldsTest, SplitsAtTheFirstNineCommasWhereverTheyStand) {
  std::mt19937 random(9);
  const std::string alphabet = ",,,-+x\x01\x80\xAC ";
  for (int round = 0; round < 2000; ++round) {
    std::string rest;
    for (int i = std::uniform_int_distribution<int>(0, 40)(random); i > 0; --i)
      rest += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    std::vector<std::string_view> expected;
    std::string_view left = rest;
    while (expected.size() < 9 && left.find(',') != std::string_view::npos) {
      expected.push_back(left.substr(0, left.find(',')));
      left.remove_prefix(left.find(',') + 1);
    }
    const std::string line = "Dialogue:" + rest;
    const DialogueFields read = readDialogueFields(line);
    ASSERT_EQ(read.status, expected.size() == 9 ? DialogueFields::Status::Read
                                                : DialogueFields::Status::TooFewFields)
        << rest;
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(read.fields[i], expected[i]) << rest;
    ASSERT_EQ(read.fields[9], left) << rest;
  }
}

}  // namespace
}  // namespace corvilen
