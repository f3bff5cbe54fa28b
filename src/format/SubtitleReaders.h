// The readers of subtitle files from other programs. Each turns UTF-8 text
// into cues: times in milliseconds, the look its style gives, and the text
// in SSA form (override tags in braces, "\N" for a line break). Mapping the
// cues onto the fixed fields of a script is Import's work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvilen {

// What went wrong or was changed, one line per kind of thing, with how often
// and on which cues (1-based, in the file's order).
class ImportReport {
 public:
  void note(const std::string& what, long long cue);
  void say(std::string line);
  std::vector<std::string> lines() const;
  bool empty() const { return kinds_.empty() && said_.empty(); }

 private:
  struct Kind {
    std::string what;
    long long count = 0;
    std::vector<long long> cues;  // the first few
  };
  std::vector<Kind> kinds_;
  std::vector<std::string> said_;
};

// The look a style gives; what is unset is the reader's default.
struct CueLook {
  std::string font = "Arial";
  double size = 20;
  long long bold = 0;  // 0, 1 or a weight
  bool italic = false;
  std::uint32_t colour = 0xFFFFFF;  // BGR
  int alignment = 2;                // SSA: 1-3 bottom, 5-7 top, 9-11 middle
};

struct Cue {
  long long start = 0;  // milliseconds
  long long end = 0;
  long long number = 0;  // 1-based place in the file, for the report
  CueLook look;
  std::string text;    // UTF-8, SSA tags, "\N" line breaks
  std::string effect;  // ASS/SSA effect field as written; empty for none
};

struct ReadCues {
  std::vector<Cue> cues;
  ImportReport report;
  // Sizes and heights are in the file's pixels; times this gives the
  // script's 480-line canvas.
  double scale = 1.0;
  // The file's styles say the script's general font setting was active.
  bool activeGeneralFont = false;
};

ReadCues readSrt(std::string_view utf8);
// ASS v4.00+ and SSA v4 alike.
ReadCues readAss(std::string_view utf8);
ReadCues readWebVtt(std::string_view utf8);
ReadCues readMicroDvd(std::string_view utf8, double framesPerSecond);

// For telling the formats apart.
bool isSrtTimingLine(std::string_view line);
bool isMicroDvdLine(std::string_view line);

// The frame rate a MicroDVD file declares in its first cue ("{1}{1}23.976").
std::optional<double> declaredFrameRate(std::string_view utf8);

// ---- shared by the readers

std::string_view trimmedText(std::string_view text);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalNoCase(std::string_view a, std::string_view b);
// Calls visit(line) for each line; CR LF, LF and CR end a line.
template <typename Visit>
void forEachTextLine(std::string_view text, Visit&& visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    visit(text.substr(at, end - at));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    at = end + 1;
  }
}
std::vector<std::string_view> textLines(std::string_view text);
// "H:MM:SS.ff", "HH:MM:SS,mmm", "MM:SS.mmm" and the like; 1-3 fraction
// digits, "." ",", or ":" before them. position moves past the time.
std::optional<long long> readClockTime(std::string_view text, std::size_t& position,
                                       bool hoursOptional);
// "&HBBGGRR&", "&HAABBGGRR", "&HBBGGRR;" or a decimal number, as BGR.
std::optional<std::uint32_t> readSsaColour(std::string_view text);
// "#rrggbb", "rrggbb", "#rgb" or an HTML colour name, as BGR.
std::optional<std::uint32_t> readHtmlColour(std::string_view text);
std::string ssaColourTag(std::uint32_t bgr);  // "\c&HBBGGRR&"
// HTML-like markup of SRT and WebVTT as SSA tags: <i>, <b>, <u>, <s> and
// <font color> become \i, \b, \u, \s and \c; other tags are left out (a
// "<" that starts no tag stays). WebVTT's entities are read too. Line ends
// become "\N".
std::string markupToSsa(std::string_view text, bool webVtt, std::uint32_t baseColour);

}  // namespace corvilen
