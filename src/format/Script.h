// The script's layout: header block, signature, split and merge, the
// new-script template and the general font setting. Reading and writing the
// file's lines is ScriptFile.h, included here for the callers of both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptFile.h"

namespace corvilen {

inline constexpr std::size_t kHeaderLineCount = 17;
inline constexpr std::size_t kGeneralFontLine = 12;

std::string_view signatureLine();
// The 17 header lines of a new script, in order.
const Lines& headerTemplate();

// True when there is a first line and it equals the signature line exactly.
bool hasSignature(LineList lines);
// True when the lines hold a whole header block. A signed file with fewer
// lines would make its first event line part of the header at the next Apply.
bool hasCompleteHeader(LineList lines);

struct SplitScript {
  Lines header;  // the first 17 lines (all of them when there are fewer)
  Lines events;  // the lines from index 17 on
};
SplitScript splitScript(Lines lines);
Lines mergeScript(const Lines& header, const Lines& events);

// The header template followed by the 0:00:05.00 template line.
Lines newScriptLines();
// The chosen name with ".ssa" appended, unless it already ends in ".ssa" in
// any letter case.
std::string newScriptFileName(std::string_view chosenName);

enum class GeneralFont { Commented, Active };
std::string_view generalFontLine(GeneralFont form);
// Commented when the line's first character is ";", active otherwise.
GeneralFont readGeneralFont(std::string_view line);

}  // namespace corvilen
