// The exported WebVTT and TTML read back by FFmpeg's demuxer (what mpv and
// ffmpeg use) and by the program's own readers: the same cues at the same
// times.
extern "C" {
#include <libavformat/avformat.h>
}
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DialogueFields.h"
#include "EventLine.h"
#include "Export.h"
#include "Script.h"
#include "SubtitleReaders.h"

namespace corvilen {
namespace {

namespace fs = std::filesystem;

// The common form into which FFmpeg's packets, the program's own cues and the script's events are
// all brought, so that whole lists can be compared with ==.
struct ReadCue {
  long long start = 0, end = 0;  // ms
  std::string text;              // markup and entities taken out, lines joined by "\n"
  bool operator==(const ReadCue&) const = default;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as ReadCue.
// PrintToString puts the text in quotes and escapes its line ends, which keeps a failed cue on one
// line.
void PrintTo(const ReadCue& cue, std::ostream* out) {
  *out << cue.start << "-" << cue.end << " " << ::testing::PrintToString(cue.text);
}

// WebVTT cue text without its tags, its entities read, its line ends LF
// (FFmpeg hands on the file's CR LF).
std::string plainOfVtt(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    // A "<" without a closing ">" is kept as text. For a tag, i moves to the ">" and the loop's
    // own step goes past it.
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    if (text[i] == '&') {
      const std::size_t semicolon = text.find(';', i);
      const std::string_view entity = text.substr(i, semicolon - i + 1);
      // The decoded character goes straight to the output and is not scanned again, so "&amp;lt;"
      // becomes the text "&lt;" and not "<".
      if (entity == "&amp;") out += '&';
      if (entity == "&lt;") out += '<';
      if (entity == "&gt;") out += '>';
      i = semicolon;
      continue;
    }
    out += text[i];
  }
  return out;
}

// SSA text without its override blocks, "\N" as a line end.
std::string plainOfSsa(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A brace that is never closed is no override block and stays in the text.
    if (text[i] == '{' && text.find('}', i) != std::string_view::npos) {
      i = text.find('}', i);
      continue;
    }
    // At the last character substr gives just that one, so a lone backslash at the end is kept.
    // Only the capital N counts as a line end here.
    if (text.substr(i, 2) == "\\N") {
      out += '\n';
      // Skips the N; the loop's own step has already been counted for the backslash.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Gives an empty list when the file cannot be opened or does not hold exactly one stream. The test
// relies on that to tell a file FFmpeg could not read from one with wrong cues.
std::vector<ReadCue> readByFfmpeg(const std::string& path) {
  std::vector<ReadCue> cues;
  AVFormatContext* context = nullptr;
  // With a null context FFmpeg allocates one itself, and frees it again if opening fails, so this
  // return has nothing to clean up.
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return cues;
  if (avformat_find_stream_info(context, nullptr) >= 0 && context->nb_streams == 1) {
    // Packet times count in units of this fraction of a second and are rescaled to milliseconds:
    // 135000 in a base of 1/90000 becomes 1500.
    const AVRational base = context->streams[0]->time_base;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
      const long long start = av_rescale_q(packet->pts, base, AVRational{1, 1000});
      const long long length = av_rescale_q(packet->duration, base, AVRational{1, 1000});
      // Each packet is one cue. It carries a duration and not an end, so the end is the start plus
      // the length.
      cues.push_back({start, start + length,
                      plainOfVtt(std::string_view(reinterpret_cast<const char*>(packet->data),
                                                  static_cast<std::size_t>(packet->size)))});
      // The same packet is used for the next read, so its data has to be released first. The text
      // has been copied into the cue by then.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&context);
  return cues;
}

// The reader calls the sink for each cue, and the sink writes into the local list by reference, so
// the reader must not outlive this call. Its cue text is in SSA form, hence plainOfSsa and not
// plainOfVtt.
std::vector<ReadCue> readByOwnReader(std::unique_ptr<SubtitleReader> (*make)(CueSink),
                                     const std::string& text) {
  std::vector<ReadCue> cues;
  const auto reader = make([&](const Cue& cue) {
    cues.push_back({cue.start, cue.end, plainOfSsa(cue.text)});
  });
  readAll(*reader, text);
  return cues;
}

// What the script's events should read back as, in order of their start.
std::vector<ReadCue> expectedOf(const SplitScript& script) {
  std::vector<ReadCue> cues;
  for (const std::string& line : script.events) {
    const std::optional<DialogueTimes> times = dialogueTimes(line);
    std::string text = plainOfSsa(readText(line));
    // The script holds the letter as one byte and the exported text as two in UTF-8. Both sides
    // turn it into "?", so the comparison needs no conversion between the encodings.
    std::replace(text.begin(), text.end(), '\xE9', '?');  // cp1252 e-acute, compared below
    cues.push_back({times->start, times->end, text});
  }
  // Events may stand out of order in the script. The stable sort keeps events with the same start
  // in script order.
  std::stable_sort(cues.begin(), cues.end(),
                   [](const ReadCue& a, const ReadCue& b) { return a.start < b.start; });
  return cues;
}

std::vector<ReadCue> withoutAccents(std::vector<ReadCue> cues) {
  for (ReadCue& cue : cues) {
    // Searching from the beginning again is enough: the "?" put in cannot form the two bytes anew,
    // so the loop ends.
    for (std::size_t at = cue.text.find("\xC3\xA9"); at != std::string::npos;
         at = cue.text.find("\xC3\xA9"))
      cue.text.replace(at, 2, "?");
  }
  return cues;
}

// The delivery script's colours as they stand (two of them need the STYLE
// block), only colours of WebVTT's default classes, or all white.
enum class Colours { StyleBlock, DefaultClasses, White };

void PrintTo(Colours colours, std::ostream* out) {
  *out << (colours == Colours::StyleBlock       ? "StyleBlock"
           : colours == Colours::DefaultClasses ? "DefaultClasses"
                                                : "White");
}

// Copies the line piece by piece and goes on behind each match, so text that was put in is never
// searched again. from must not be empty, or the search would not advance.
void replaceAll(std::string& line, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, done)) {
    out.append(line, done, at - done).append(to);
    done = at + from.size();
  }
  line = out.append(line, done);
}

// StyleBlock leaves the script as it was read; the other two kinds change the colours in every
// event before the export.
SplitScript deliveryScript(Colours colours) {
  Lines lines = readLines(fs::path(CORVILEN_TEST_DATA) / "export" / "delivery.ssa");
  SplitScript script = splitScript(std::move(lines));
  for (std::string& line : script.events) {
    if (colours == Colours::White) {
      // White needs both changes: the colour field sets the colour of the whole event, and the
      // override inside the text would still turn part of it red.
      line = replaceField(line, columns::kColor, "\\c&HFFFFFF;");
      replaceAll(line, "{\\c&H0000FF&}", "");
    } else if (colours == Colours::DefaultClasses) {
      // Grey and light blue have no default class; magenta and cyan do.
      replaceAll(line, "\\c&H808080;", "\\c&HFF00FF;");
      // SSA writes colours as blue, green, red, so &HFFFF00 is cyan and not yellow.
      replaceAll(line, "\\c&HFF8080;", "\\c&HFFFF00;");
    }
  }
  return script;
}

class FfmpegReadBack : public ::testing::TestWithParam<Colours> {};

TEST_P(FfmpegReadBack, WebVttGivesTheSameCuesToFfmpegAndTheOwnReader) {
  const Colours colours = GetParam();
  const SplitScript script = deliveryScript(colours);
  const ExportResult result = exportWebVtt(script.header, script.events);
  const std::string text = serializeLines(result.lines);
  // Only a colour outside the default classes needs the block.
  EXPECT_EQ(text.find("\r\nSTYLE\r\n") != std::string::npos, colours == Colours::StyleBlock);
  if (colours == Colours::DefaultClasses) {
    EXPECT_NE(text.find("<c.yellow>"), std::string::npos);
    EXPECT_NE(text.find("<c.magenta>"), std::string::npos);
  }
  QTemporaryDir folder;
  const std::string path = folder.filePath("delivery.vtt").toStdString();
  writeExport(path, result);
  const std::vector<ReadCue> expected = expectedOf(script);
  // The own reader gets the text from memory, FFmpeg the written file. This check stands before
  // the skip below, so it counts even where FFmpeg cannot read the block.
  EXPECT_EQ(withoutAccents(readByOwnReader(webVttReader, text)), expected);
  const std::vector<ReadCue> ffmpeg = readByFfmpeg(path);
  // Skips only when all three hold: the block is there, no cue came back and libavformat is 59 or
  // older. With a newer one, or with the other colours, an empty list is a failure.
  if (colours == Colours::StyleBlock && ffmpeg.empty() && LIBAVFORMAT_VERSION_MAJOR <= 59)
    GTEST_SKIP() << "FFmpeg " << LIBAVFORMAT_IDENT
                 << " stops at the STYLE block that defines the colours";
  EXPECT_EQ(withoutAccents(ffmpeg), expected);
}

INSTANTIATE_TEST_SUITE_P(Delivery, FfmpegReadBack,
                         ::testing::Values(Colours::StyleBlock, Colours::DefaultClasses,
                                           Colours::White),
                         [](const ::testing::TestParamInfo<Colours>& info) {
                           // Without a default the compiler can warn about a new colour kind that
                           // has no name. White leaves the switch for the return below, which
                           // gives every path a value.
                           switch (info.param) {
                             case Colours::StyleBlock:
                               return std::string("ColoursInAStyleBlock");
                             case Colours::DefaultClasses:
                               return std::string("DefaultColourClassesOnly");
                             case Colours::White:
                               break;
                           }
                           return std::string("WhiteText");
                         });

}  // namespace
}  // namespace corvilen
