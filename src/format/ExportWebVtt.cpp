// The export as WebVTT, for web players and HLS:
//  - cues numbered from 1, times HH:MM:SS.mmm, in the order of their start,
//    as WebVTT requires;
//  - "\N" line breaks, bold, italic and underline as <b>, <i> and <u>;
//  - WebVTT's default colour classes (lime, cyan, red, yellow, magenta,
//    blue, black) as themselves, <c.yellow>; white, the players' own, as
//    nothing; any other colour as a <c.c-rrggbb> class, each defined once in
//    a STYLE block before the first cue;
//  - the nine positions as cue settings: top "line:0", middle
//    "line:50%,center", bottom none; left "position:10%,line-left
//    align:left", right "position:90%,line-right align:right", centre none.
//    Bottom centre, the default, has none at all;
//  - scroll texts and banners are warned about and shown as still texts;
//    other effects and tags are dropped with a warning.
// FFmpeg 5.1 (Debian 12's, and so mpv on it) stops reading at a STYLE block,
// so the block is written only when a colour no default class holds needs
// it, with a warning.
#include <algorithm>
#include <set>
#include <string>

#include "DialogueFields.h"
#include "ExportText.h"

namespace corvilen {

using namespace exporting;

namespace {

void appendTime(std::string& out, long long ms) { appendClockTime(out, ms, '.'); }

// The default colour classes every WebVTT player knows, with their colours
// (BGR, as SSA writes them); white is the default and gets no class.
struct DefaultClass {
  std::uint32_t bgr;
  std::string_view name;
};
constexpr DefaultClass kDefaultClasses[] = {
    {0x00FF00, "lime"},    {0xFFFF00, "cyan"}, {0x0000FF, "red"},  {0x00FFFF, "yellow"},
    {0xFF00FF, "magenta"}, {0xFF0000, "blue"}, {0x000000, "black"}};

std::string_view defaultClassOf(std::uint32_t bgr) {
  for (const DefaultClass& known : kDefaultClasses)
    if (known.bgr == bgr) return known.name;
  return {};
}

// A colour of a default class is that class; any other is c-rrggbb.
void appendClassName(std::string& out, std::uint32_t bgr) {
  if (const std::string_view known = defaultClassOf(bgr); !known.empty()) {
    out += known;
    return;
  }
  out += "c-";
  out += htmlColour(bgr).substr(1);
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
}

// One line's markup. Tags nest as c > b > i > u, and a change closes only
// what it must.
class Markup {
 public:
  explicit Markup(std::string& out) : out_(out) {}

  void run(const TextLook& look, std::string_view text) {
    if (open_.colour != look.colour) closeColour();
    if (open_.bold != look.bold) closeBold();
    if (open_.italic != look.italic) closeItalic();
    if (open_.underline != look.underline) closeUnderline();
    if (look.colour != kDefaultTextColour && !colourOpen_) {
      out_ += "<c.";
      appendClassName(out_, look.colour);
      out_ += '>';
      open_.colour = look.colour;
      colourOpen_ = true;
    }
    if (look.bold && !open_.bold) out_ += "<b>";
    if (look.italic && !open_.italic) out_ += "<i>";
    if (look.underline && !open_.underline) out_ += "<u>";
    open_.bold = look.bold;
    open_.italic = look.italic;
    open_.underline = look.underline;
    appendEscaped(out_, text);
  }
  void close() { closeColour(); }

 private:
  void closeUnderline() {
    if (open_.underline) out_ += "</u>";
    open_.underline = false;
  }
  void closeItalic() {
    closeUnderline();
    if (open_.italic) out_ += "</i>";
    open_.italic = false;
  }
  void closeBold() {
    closeItalic();
    if (open_.bold) out_ += "</b>";
    open_.bold = false;
  }
  void closeColour() {
    closeBold();
    if (colourOpen_) out_ += "</c>";
    colourOpen_ = false;
    open_.colour = kDefaultTextColour;
  }
  std::string& out_;
  TextLook open_;
  bool colourOpen_ = false;
};

std::string_view cueSettings(int numpad) {
  static constexpr std::string_view kSettings[10] = {
      "",
      " position:10%,line-left align:left",
      "",
      " position:90%,line-right align:right",
      " line:50%,center position:10%,line-left align:left",
      " line:50%,center",
      " line:50%,center position:90%,line-right align:right",
      " line:0 position:10%,line-left align:left",
      " line:0",
      " line:0 position:90%,line-right align:right"};
  return numpad >= 1 && numpad <= 9 ? kSettings[numpad] : "";
}

}  // namespace

ExportResult exportWebVtt(const Lines& header, LineList events, CodePage page) {
  ExportResult result;
  ExportWarnings* warnings = &result.warnings;
  const ExportContext context = exportContextOf(header, warnings);
  TextStyler styler(header, page, true);
  StyledText text;
  // The cues' lines without their numbers, and where each cue's lines begin.
  struct Cue {
    long long start = 0;
    std::size_t first = 0;
  };
  std::vector<Cue> cues;
  cues.reserve(events.size());
  Lines body;
  body.reserve(events.size() * 3);
  std::set<std::uint32_t> colours;
  bool ordered = true;
  std::string line;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const long long number = static_cast<long long>(i + 1);
    const std::optional<ParsedEvent> event = parseEvent(events[i], number, warnings);
    if (!event) continue;
    warnIfEndsBeforeStart(*event, number, warnings);
    warnEffectShownStill(*event, context, number, "WebVTT", page, warnings);
    styler.style(*event, text);
    warnStylingLosses(text, number, "WebVTT", warnings);
    const long long start = *dialogueTime(event->start);
    if (!cues.empty() && start < cues.back().start) ordered = false;
    cues.push_back({start, body.size()});
    line.clear();
    appendTime(line, start);
    line += " --> ";
    appendTime(line, *dialogueTime(event->end));
    line += cueSettings(text.numpad);
    body.push_back(line);
    std::size_t run = 0;
    for (std::size_t textLine = 0; textLine < text.lines; ++textLine) {
      line.clear();
      Markup markup(line);
      for (; run < text.runs.size() && text.runs[run].line == textLine; ++run) {
        const StyledText::Run& piece = text.runs[run];
        if (piece.look.colour != kDefaultTextColour && defaultClassOf(piece.look.colour).empty())
          colours.insert(piece.look.colour);
        markup.run(piece.look,
                   std::string_view(text.text).substr(piece.begin, piece.end - piece.begin));
      }
      markup.close();
      // An empty line would end the cue.
      body.push_back(line.empty() ? std::string("\u00A0") : line);
    }
  }
  if (!colours.empty())
    warn(warnings, 0,
         "the colours are defined in a STYLE block, which FFmpeg 5.1 and older (and players "
         "built on it, such as mpv) do not read past");

  std::vector<std::size_t> order(cues.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!ordered)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cues[a].start < cues[b].start; });
  Lines& out = result.lines;
  out.reserve(body.size() + 2 * cues.size() + colours.size() + 4);
  out.push_back("WEBVTT");
  out.push_back("");
  if (!colours.empty()) {
    out.push_back("STYLE");
    for (std::uint32_t colour : colours) {
      std::string rule = "::cue(.";
      appendClassName(rule, colour);
      out.push_back(rule + ") { color: " + htmlColour(colour) + "; }");
    }
    out.push_back("");
  }
  long long number = 0;
  for (const std::size_t cue : order) {
    out.push_back(std::to_string(++number));
    const std::size_t end = cue + 1 < cues.size() ? cues[cue + 1].first : body.size();
    for (std::size_t i = cues[cue].first; i < end; ++i) out.push_back(std::move(body[i]));
    out.push_back("");
  }
  return result;
}

}  // namespace corvilen
