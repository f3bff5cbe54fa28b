#include "Script.h"

#include <algorithm>
#include <cctype>

#include "EventLine.h"

namespace corvilen {

namespace {

constexpr std::string_view kSignatureLine =
    "; this sript was generated with Corvilen DO NOT CHANGE BY HAND !!!";
constexpr std::string_view kActiveGeneralFont =
    "Style: MainB,Arial,14,&HE0E0E0,65280,65535,&HFFFFFF,0,-1,1,0,0,5,16,16,40,0,0";
constexpr std::string_view kCommentedGeneralFont =
    ";Style: MainB,Arial,14,&HE0E0E0,65280,65535,&HFFFFFF,0,-1,1,0,0,5,16,16,40,0,0";
constexpr std::string_view kScriptExtension = ".ssa";

}  // namespace

std::string_view signatureLine() { return kSignatureLine; }

const Lines& headerTemplate() {
  // Blank header lines are a single space, never empty.
  static const Lines kHeader{
      std::string(kSignatureLine),
      ";" + std::string(64, '-'),
      " ",
      "[total video length]",
      "0.00:00:00",
      " ",
      "[Script Info]",
      "PlayResY: 480",
      " ",
      "[V4 Styles]",
      "Style: MainB,Diploma,14,65535,65280,65535,0,0,-1,1,2,4,1,16,16,16,0,0",
      "Style: MainT,Arial,14,65535,65280,65535,0,0,0,1,2,4,5,16,16,16,0,0",
      std::string(kCommentedGeneralFont),
      // Five hex digits is how the Karaoke style has always been written.
      "Style: Karaoke,Arial,14,&HE0E0E0,65280,65535,&HFFFFF,0,-1,1,0,0,5,16,16,40,0,0",
      " ",
      "[Events]",
      std::string(columnCommentLine()),
  };
  return kHeader;
}

bool hasSignature(LineList lines) { return !lines.empty() && lines.front() == kSignatureLine; }

bool hasCompleteHeader(LineList lines) { return lines.size() >= kHeaderLineCount; }

SplitScript splitScript(Lines lines) {
  SplitScript split;
  const auto headerEnd =
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(kHeaderLineCount, lines.size()));
  split.header.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(headerEnd));
  split.events.assign(std::make_move_iterator(headerEnd), std::make_move_iterator(lines.end()));
  return split;
}

Lines mergeScript(const Lines& header, const Lines& events) {
  Lines merged;
  merged.reserve(header.size() + events.size());
  merged.insert(merged.end(), header.begin(), header.end());
  merged.insert(merged.end(), events.begin(), events.end());
  return merged;
}

Lines newScriptLines() {
  Lines lines = headerTemplate();
  lines.push_back(templateLine(TemplateEnd::FiveSeconds));
  return lines;
}

std::string newScriptFileName(std::string_view chosenName) {
  // A name that already carries the extension keeps it once.
  const bool hasExtension =
      chosenName.size() >= kScriptExtension.size() &&
      std::equal(kScriptExtension.begin(), kScriptExtension.end(),
                 chosenName.end() - static_cast<std::ptrdiff_t>(kScriptExtension.size()),
                 [](char expected, char actual) {
                   return expected == std::tolower(static_cast<unsigned char>(actual));
                 });
  std::string name(chosenName);
  if (!hasExtension) name += kScriptExtension;
  return name;
}

std::string_view generalFontLine(GeneralFont form) {
  return form == GeneralFont::Commented ? kCommentedGeneralFont : kActiveGeneralFont;
}

GeneralFont readGeneralFont(std::string_view line) {
  return !line.empty() && line.front() == ';' ? GeneralFont::Commented : GeneralFont::Active;
}

}  // namespace corvilen
