// The readers of subtitle files from other programs. Each turns UTF-8 text,
// given one line at a time, into cues handed on as they are read: times in
// milliseconds, the look its style gives, and the text in SSA form
// (override tags in braces, "\N" for a line break). Mapping the cues onto
// the fixed fields of a script is Import's work.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LineSplit.h"

namespace corvilen {

// What went wrong or was changed, one line per kind of thing, with how often
// and on which cues (1-based, in the file's order).
class ImportReport {
 public:
  void note(std::string_view what, long long cue);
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
  std::size_t lastKind_ = 0;  // the kind noted last: most notes repeat it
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

// One cue as a reader hands it on. The texts point into the reader's line
// or its own buffers, so they last only while the sink has the cue.
struct Cue {
  long long start = 0;  // milliseconds
  long long end = 0;
  long long number = 0;           // 1-based place in the file, for the report
  const CueLook* look = nullptr;  // never null
  std::string_view text;          // UTF-8, SSA tags, "\N" line breaks
  std::string_view effect;        // ASS/SSA effect field as written; empty for none
  // The text after its leading block holds only tags SSA v4 shows as they
  // stand, and no block that only turns a tag off ends it: the mapping
  // copies it as it is, without reading its tags again.
  bool tagsFinal = false;
};
using CueSink = std::function<void(const Cue&)>;

// A reader takes the text one line at a time (without its line end) and
// hands each cue to its sink as soon as the cue is whole, so nothing but
// the cue being read is held.
class SubtitleReader {
 public:
  explicit SubtitleReader(CueSink sink) : sink_(std::move(sink)) {}
  virtual ~SubtitleReader() = default;
  virtual void line(std::string_view line) = 0;
  // A piece of the text that ends at a line end (or the text's end): handed
  // on line by line, unless the reader takes pieces whole.
  virtual void text(std::string_view piece);
  // The text has ended: the last cue goes out.
  virtual void finish() {}
  ImportReport& report() { return report_; }
  // Sizes and heights are in the file's pixels; times this gives the
  // script's 480-line canvas. Known once the whole text was read; for ASS
  // canvasScale() tells it before.
  virtual double scale() const { return 1.0; }
  // The file's styles say the script's general font setting was active.
  virtual bool activeGeneralFont() const { return false; }

 protected:
  void send(const Cue& cue) { sink_(cue); }
  ImportReport report_;

 private:
  CueSink sink_;
};

std::unique_ptr<SubtitleReader> srtReader(CueSink sink);
// ASS v4.00+ and SSA v4 alike.
std::unique_ptr<SubtitleReader> assReader(CueSink sink);
std::unique_ptr<SubtitleReader> webVttReader(CueSink sink);
std::unique_ptr<SubtitleReader> microDvdReader(CueSink sink, double framesPerSecond);
// TTML and DFXP; throws ImportError for a file that is not well-formed.
std::unique_ptr<SubtitleReader> ttmlReader(CueSink sink);

// The scale an ASS/SSA text's canvas gives (see SubtitleReader::scale),
// read from its [Script Info] lines ahead of its events: one line at a time,
// or a whole text.
class AssCanvas {
 public:
  void line(std::string_view raw);
  double scale() const;

 private:
  bool info_ = false;
  std::optional<double> playResX_, playResY_;
};
double assCanvasScale(std::string_view utf8);

// Feeds every line of the text to the reader, then finishes it.
void readAll(SubtitleReader& reader, std::string_view utf8);

// For telling the formats apart.
bool isSrtTimingLine(std::string_view line);
bool isMicroDvdLine(std::string_view line);

// The frame rate a MicroDVD file declares in its first cue ("{1}{1}23.976").
std::optional<double> declaredFrameRate(std::string_view utf8);

// ---- shared by the readers

std::string_view trimmedText(std::string_view text);
// A decimal number between blanks, a leading "+" allowed; nullopt for
// anything else, infinities and NaN included.
std::optional<double> decimal(std::string_view text);
// A decimal number cut to a whole one, or none when it is no number or is
// too large for a long long (converting it would be undefined).
std::optional<long long> wholeDecimal(std::string_view text);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalNoCase(std::string_view a, std::string_view b);
// Letter case of ASCII only, whatever the locale: file formats are ASCII.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return asciiLower(c) >= 'a' && asciiLower(c) <= 'z'; }
// 0-15 for a hexadecimal digit, -1 for anything else.
constexpr int hexDigitValue(char c) {
  return isAsciiDigit(c)                                ? c - '0'
         : asciiLower(c) >= 'a' && asciiLower(c) <= 'f' ? asciiLower(c) - 'a' + 10
                                                        : -1;
}

// "H:MM:SS.ff", "HH:MM:SS,mmm", "MM:SS.mmm" and the like; 1-3 fraction
// digits, "." ",", or ":" before them. position moves past the time.
std::optional<long long> readClockTime(std::string_view text, std::size_t& position,
                                       bool hoursOptional);
// "&HBBGGRR&", "&HAABBGGRR", "&HBBGGRR;" or a decimal number, as BGR.
std::optional<std::uint32_t> readSsaColour(std::string_view text);
// "#rrggbb", "rrggbb", "#rgb" or an HTML colour name, as BGR.
std::optional<std::uint32_t> readHtmlColour(std::string_view text);
std::string ssaColourTag(std::uint32_t bgr);  // "\c&HBBGGRR&"
// HTML-like markup of SRT and WebVTT as SSA tags, appended to out: <i>, <b>,
// <u>, <s> and <font color> become \i, \b, \u, \s and \c; other tags are
// left out (a "<" that starts no tag stays). WebVTT's entities are read too.
// Line ends become "\N". Returns where the blocks that end out begin (its
// size when no block of the markup's ends it).
// WebVTT's ruby annotation (<rt>) is kept in brackets after its base.
// notes collects what the caller reports (kMarkup...).
enum MarkupNote : unsigned {
  kMarkupRuby = 1,         // an annotation was kept in brackets
  kMarkupUnclosedTag = 2,  // a WebVTT "<" without its ">" stayed text
  kMarkupUnknownTag = 4,   // a tag no format knows was left out
  kMarkupSpacedTag = 8,    // "< i >" read as <i>
};
std::size_t appendMarkupAsSsa(std::string& out, std::string_view text, bool webVtt,
                              std::uint32_t baseColour, unsigned* notes = nullptr);
// One report line per kind of note, naming the cue.
void noteMarkup(ImportReport& report, unsigned notes, long long cue);

}  // namespace corvilen
