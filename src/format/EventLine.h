// The fixed-column "Dialogue:" line: columns, time code, templates, type tags
// and display entries. Everything works on 8-bit strings exactly as they
// stand in the file; columns are counted from 1.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corvilen {

// A range of columns of an event line.
struct Field {
  int firstColumn;
  int width;
};

namespace columns {
inline constexpr Field kStartTime{20, 10};
inline constexpr Field kEndTime{31, 10};
// The end time together with the comma before it (columns 30-40).
inline constexpr Field kCommaAndEndTime{30, 11};
inline constexpr Field kEffect{64, 21};
// The effect field and the ", " after it, as the type selector writes it.
inline constexpr Field kEffectWithSeparator{64, 23};
inline constexpr Field kFont{88, 20};
inline constexpr Field kPosition{108, 6};
inline constexpr Field kSize{114, 7};
inline constexpr Field kEmphasis{121, 14};
inline constexpr Field kColor{135, 11};
inline constexpr Field kScrollSpeed{75, 2};
inline constexpr Field kScrollY1{78, 3};
inline constexpr Field kScrollY2{82, 3};
inline constexpr Field kBannerSpeed{83, 2};
// The size field without its last column, as the font size example quotes it.
inline constexpr Field kSizeExampleClose{114, 6};

// Columns 1-146 are the fixed part; the text field starts after them.
inline constexpr int kFixedPartLength = 146;
inline constexpr int kTextColumn = 147;
// "Dialogue: Marked=0", the line prefix without its closing comma.
inline constexpr int kDialoguePrefixLength = 18;
}  // namespace columns

// The seven digits of a time code, hours first: hours, minute tens, minute
// ones, second tens, second ones, tenths, hundredths.
inline constexpr int kTimeDigitCount = 7;
// Column of each digit inside a time code (1-based, relative to the code).
inline constexpr std::array<int, kTimeDigitCount> kTimeDigitOffsets{1, 3, 4, 6, 7, 9, 10};
// Column of each digit in the event line.
int startDigitColumn(int digit);
int endDigitColumn(int digit);

enum class TemplateEnd { FiveSeconds, TenSeconds };

// The two 154-character template lines (end time 0:00:05.00 or 0:00:10.00).
std::string templateLine(TemplateEnd end);

// True when the line reaches the field's last column, so that the field can
// be written in place. Writing into a shorter line would put the code at the
// line's end instead.
bool holdsField(std::string_view line, Field field);

// The characters at the field's columns; fewer, or none, where the line ends
// earlier.
std::string readField(std::string_view line, Field field);

// The line with the field's columns replaced by code. The code must have the
// field's width exactly; anything else throws std::logic_error, since it would
// shift every later field for good.
std::string replaceField(std::string_view line, Field field, std::string_view code);

// Text field: column 147 to the end of the line (empty for short lines).
std::string readText(std::string_view line);
// How many bytes the text field holds (readText without the copy).
std::size_t textLength(std::string_view line);
// The line's first 146 characters followed by text.
std::string replaceText(std::string_view line, std::string_view text);

// The single character at a column, or an empty string past the line's end.
std::string readColumn(std::string_view line, int column);
// The line with one column replaced by one character.
std::string replaceColumn(std::string_view line, int column, char character);

// Type tags.
inline constexpr std::string_view kSubtitleTag = "[T]";
inline constexpr std::string_view kScrollTag = "[S]";
inline constexpr std::string_view kBannerTag = "[B]";
inline constexpr std::size_t kTypeTagLength = 3;

enum class EventType { Subtitle, Scroll, Banner };

// The type the effect field names, by the three exact tests in order; false
// when none matches (type is then left as it was).
bool detectEventType(std::string_view line, EventType& type);
// The byte offsets of the first and the last column detectEventType reads.
inline constexpr std::size_t kTypeColumnsFirstByte = 63;
inline constexpr std::size_t kTypeColumnsLastByte = 83;
// "[T]", "[S]", "[B]" or tagBefore when no test matches.
std::string detectTypeTag(std::string_view line, std::string_view tagBefore);
std::string_view typeTag(EventType type);
// The 23 characters (effect field and ", ") written for a type.
std::string_view effectWithSeparator(EventType type);

// The parameters a type keeps in its effect field, as they stand in the
// line: the speed of scroll texts and banners, Y1 and Y2 of scroll texts;
// empty for one the type has not (or where the line ends first). A type's
// defaults are what effectWithSeparator writes.
struct EffectParameters {
  std::string speed;
  std::string y1;
  std::string y2;
};
EffectParameters effectParameters(std::string_view line, EventType type);

// The text field as the list shows it: every "\N" becomes " // ".
std::string displayText(std::string_view text);

// tag + "#" + number + "   " + start + "-" + end + " > " + shown text.
std::string displayEntry(std::string_view line, long long number, std::string_view tag);
// "[T]#" + number + "   0:00:00.00-0:00:10.00 > new Text".
std::string newEventDisplayEntry(long long number);
// Everything before the start time: type tag, "#", number, three spaces.
std::string entryPrefix(std::string_view entry);
// The entry's own prefix followed by the line's times and shown text.
std::string rebuildEntry(std::string_view entry, std::string_view line);
// The entry with its type tag replaced. An entry that carries no tag (it
// begins with "#") gets the tag put in front, so its number stays whole.
std::string retagEntry(std::string_view entry, std::string_view tag);

// The line with the look of the event from: its type (the effect field) and
// the font, position, size, emphasis and colour of its override block, each
// field that both lines hold copied as it stands; times, text and the rest
// stay as line has them.
std::string withLookOf(std::string_view line, std::string_view from);

// The 155-character column comment line (header line 16).
std::string_view columnCommentLine();

}  // namespace corvilen
