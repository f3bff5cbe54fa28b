// The pieces the two exports share: reading SSA numbers, colours,
// alignments and styles, one event's fields and effect, and the warnings.
// Only the export's own files include this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DialogueFields.h"
#include "Export.h"

namespace corvilen::exporting {

inline std::string_view trimmed(std::string_view text) { return trimmedField(text); }
bool startsWithNoCase(std::string_view text, std::string_view prefix);
std::optional<long long> wholeNumber(std::string_view text);
std::vector<std::string_view> splitAt(std::string_view text, char separator, std::size_t maxParts);
void warn(ExportWarnings* warnings, long long eventNumber, const std::string& text);

std::optional<std::uint32_t> parseColour(std::string_view text);
std::string assColour(std::uint32_t value);
std::string htmlColour(std::uint32_t bgr);
std::optional<int> numpadOfSsaAlignment(long long ssa);

struct StyleLook {
  bool bold = false;
  bool italic = false;
  std::uint32_t colour = 0xFFFFFF;
  int numpad = 2;  // the alignment as a numpad number
};

struct Style {
  std::string name;
  std::string line;  // the whole "Style:" line of the ASS file, UTF-8
  StyleLook look;
};

// The active style definitions of the header, each name once, its later
// definition winning, in the order the names first appear.
std::vector<Style> stylesOf(const Lines& header, ExportWarnings* warnings, CodePage page);

struct ParsedEvent {
  std::string_view start;
  std::string_view end;
  std::string_view style;
  std::string_view name;
  std::string_view marginL, marginR, marginV;
  std::string_view effect;
  std::string_view block;  // the leading override block without its braces; empty if none
  bool hasBlock = false;
  std::string_view text;  // everything after the block
};

std::optional<ParsedEvent> parseEvent(std::string_view line, long long number,
                                      ExportWarnings* warnings);

// Calls visit for each tag of an override block, split at each backslash,
// padding removed; empty tags (padding between backslashes) are skipped.
// Text before the first backslash is a comment that readers ignore; it is
// not a tag.
template <typename Visit>
void forEachTag(std::string_view block, Visit&& visit) {
  std::size_t at = block.find('\\');
  while (at != std::string_view::npos) {
    const std::size_t next = block.find('\\', at + 1);
    const std::string_view tag =
        trimmed(block.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    if (!tag.empty()) visit(tag);
    at = next;
  }
}

std::string_view commentOf(std::string_view block);
bool isColourTag(std::string_view tag);
std::optional<std::uint32_t> colourOfTag(std::string_view tag);

struct EffectTranslation {
  std::string effect;
  enum class Kind { None, Scroll, Banner, Other } kind = Kind::None;
};
EffectTranslation translateEffect(std::string_view effect, const ExportContext& context,
                                  long long number, ExportWarnings* warnings);
// What translateEffect reads of the effect, with the same warnings, before
// the translation is written out.
struct EffectReading {
  EffectTranslation::Kind kind = EffectTranslation::Kind::None;
  int delay = 0;             // a scroll's or a banner's
  long long y1 = 0, y2 = 0;  // a scroll's box, inside the play area
};
EffectReading readEffect(std::string_view effect, const ExportContext& context, long long number,
                         ExportWarnings* warnings);

// NUL, CR and LF cannot stand inside a line of the exported file.
std::string lineSafe(std::string text, long long number, ExportWarnings* warnings);
// True when text holds a NUL, CR or LF, which lineSafe replaces.
bool holdsLineBreakOrNul(std::string_view text);
// Warns when the event ends at or before its start: no player shows it.
void warnIfEndsBeforeStart(const ParsedEvent& event, long long number, ExportWarnings* warnings);
// For a format that shows every event as a still text (format names it in
// the warning): a scroll or a banner stays still, any other effect is dropped.
void warnEffectShownStill(const ParsedEvent& event, const ExportContext& context, long long number,
                          std::string_view format, CodePage page, ExportWarnings* warnings);

}  // namespace corvilen::exporting
