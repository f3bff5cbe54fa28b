// The export as ASS v4.00+: the header with its styles, and each event as a
// Dialogue line with a compact override block.
#include <cstdio>
#include <optional>
#include <string>

#include "CodePage.h"
#include "ExportFields.h"
#include "Import.h"

namespace corvilen {

using namespace exporting;

namespace {

// The native override block in compact standard form, appended to out
// (still in the script's code page); with no out, only its warnings.
void appendCompactBlock(std::string* out, std::string_view block, long long number,
                        ExportWarnings* warnings) {
  auto append = [out](std::string_view text) {
    if (out) *out += text;
  };
  append(commentOf(block));
  forEachTag(block, [&](std::string_view tag) {
    if (tag.starts_with("a") && !tag.starts_with("an") && wholeNumber(tag.substr(1))) {
      const std::optional<int> numpad = numpadOfSsaAlignment(*wholeNumber(tag.substr(1)));
      if (!numpad) {
        warn(warnings, number,
             "position \\" + utf8FromBytes(tag) + " is no SSA alignment; the style's is used");
        return;
      }
      const char numpadDigit = static_cast<char>('0' + *numpad);
      append("\\an");
      append(std::string_view(&numpadDigit, 1));
    } else if (isColourTag(tag)) {
      const std::optional<std::uint32_t> colour = colourOfTag(tag);
      if (!colour) {
        warn(warnings, number, "colour \\" + utf8FromBytes(tag) + " is no colour; left out");
        return;
      }
      // Only the warnings are wanted: no colour to write.
      if (!out) return;
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "&H%06X&", *colour & 0xFFFFFF);
      append(tag.front() == '1' ? "\\1c" : "\\c");
      append(buffer);
    } else {
      append("\\");
      append(tag);
    }
  });
}

// Players show every tag, but SSA v4 shows only some: the others would be
// lost if the file came back through import.
void warnOfTagsImportLeavesOut(const ParsedEvent& event, long long number,
                               ExportWarnings* warnings) {
  std::vector<std::string> names;
  if (event.hasBlock) collectTagsImportLeavesOut(event.block, true, names);
  collectTagsImportLeavesOut(event.text, false, names);
  if (names.empty()) return;
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    // Names are letters and digits (an empty one is a lone backslash).
    list += "\\" + (name.empty() ? std::string("?") : name);
  }
  warn(warnings, number,
       (names.size() == 1 ? "tag " : "tags ") + list +
           " kept for players, but SSA v4 cannot show " + (names.size() == 1 ? "it" : "them") +
           " and an import of the file leaves " + (names.size() == 1 ? "it" : "them") + " out");
}

}  // namespace

Lines assHeaderLines(const Lines& header, ExportWarnings* warnings, CodePage page) {
  const ExportContext context = exportContextOf(header, warnings);
  Lines lines{"[Script Info]"};
  if (!header.empty() && header.front().starts_with(";"))
    lines.push_back(utf8FromBytes(header.front(), page));
  lines.push_back("ScriptType: v4.00+");
  lines.push_back("PlayResX: " + std::to_string(kPlayResX));
  lines.push_back("PlayResY: " + std::to_string(context.playResY));
  // Outlines and shadows are in script pixels, like every other size, so a
  // video of any size shows them as the script means them.
  lines.push_back("ScaledBorderAndShadow: yes");
  // Colours are meant as the RGB values written, not as video-range YCbCr.
  lines.push_back("YCbCr Matrix: None");
  lines.push_back("");
  lines.push_back("[V4+ Styles]");
  lines.push_back(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding");
  for (Style& style : stylesOf(header, warnings, page)) lines.push_back(std::move(style.line));
  lines.push_back("");
  lines.push_back("[Events]");
  lines.push_back(
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
  return lines;
}

std::optional<std::string> assDialogueLine(std::string_view eventLine, const ExportContext& context,
                                           long long eventNumber, ExportWarnings* warnings) {
  const std::optional<ParsedEvent> event = parseEvent(eventLine, eventNumber, warnings);
  if (!event) return std::nullopt;
  const EffectTranslation effect = translateEffect(event->effect, context, eventNumber, warnings);
  std::string line;
  line.reserve(eventLine.size());
  line += "Dialogue: 0,";
  for (std::string_view field : {event->start, event->end, event->style, event->name,
                                 event->marginL, event->marginR, event->marginV}) {
    line += field;
    line += ',';
  }
  line += effect.effect;
  line += ',';
  if (event->hasBlock) {
    const std::size_t opened = line.size();
    line += '{';
    appendCompactBlock(&line, event->block, eventNumber, warnings);
    if (line.size() == opened + 1)
      line.resize(opened);
    else
      line += '}';
  }
  line += event->text;
  return utf8FromBytes(lineSafe(std::move(line), eventNumber, warnings), context.codePage);
}

ExportResult exportAss(const Lines& header, LineList events, CodePage page) {
  ExportResult result;
  result.lines = assHeaderLines(header, &result.warnings, page);
  result.lines.reserve(result.lines.size() + events.size());
  ExportContext context = exportContextOf(header);
  context.codePage = page;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const long long number = static_cast<long long>(i + 1);
    std::optional<std::string> line = assDialogueLine(events[i], context, number, &result.warnings);
    if (!line) continue;
    if (const std::optional<ParsedEvent> event = parseEvent(events[i], number, nullptr)) {
      warnIfEndsBeforeStart(*event, number, &result.warnings);
      warnOfTagsImportLeavesOut(*event, number, &result.warnings);
    }
    result.lines.push_back(std::move(*line));
  }
  return result;
}

void assEventWarnings(std::string_view eventLine, const ExportContext& context,
                      ExportWarnings& warnings) {
  const std::optional<ParsedEvent> event = parseEvent(eventLine, 0, &warnings);
  if (!event) return;
  readEffect(event->effect, context, 0, &warnings);
  if (event->hasBlock) {
    // Most events of a script begin with the same block; the checks ask for
    // every event, so the last block found quiet is not read again.
    thread_local std::string lastQuietBlock;
    if (event->block != lastQuietBlock) {
      const std::size_t before = warnings.size();
      appendCompactBlock(nullptr, event->block, 0, &warnings);
      if (warnings.size() == before) lastQuietBlock = event->block;
    }
  }
  if (holdsLineBreakOrNul(eventLine))
    warn(&warnings, 0, "a line break or NUL inside the line became a space");
}

}  // namespace corvilen
