// A reference: the subtitles of another file (the original of a
// translation) shown beside the script, read with the import's readers and
// encodings and never written. Each cue keeps its times in milliseconds and
// the text a viewer sees, in UTF-8; an index over the times answers which
// cues an event overlaps without looking at the others.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "Import.h"

namespace corvilen {

struct ReferenceCue {
  int start = 0;  // milliseconds
  int end = 0;
  std::string_view text;  // visible text, UTF-8, '\n' between lines
};

class Reference {
 public:
  Reference() = default;

  // The cues of a subtitle file as import reads them (SubtitleFile::forEachCue):
  // throws ImportError, ImportCancelled and FileError as the import does.
  static Reference read(const std::filesystem::path& path, const ImportOptions& options,
                        ByteProgress* progress = nullptr);

  // Builds one from cues given in the file's order (times in milliseconds,
  // the text in SSA form, as readers give it); finish() makes the index.
  void add(long long start, long long end, std::string_view ssaText);
  void finish();

  std::size_t size() const { return cues_.size(); }
  bool empty() const { return cues_.empty(); }
  ReferenceCue cue(std::size_t index) const;  // in the file's order
  const CueReading& reading() const { return reading_; }

  // The cues overlapping [start, end) (milliseconds), the largest overlap
  // first; among equal overlaps the cue timed nearest the event (the
  // differences of start and of end added), then the earlier start, then the
  // place in the file. Touching edges do not overlap, and a cue that lasts
  // no time overlaps nothing. An event that lasts no time (end <= start)
  // matches the cues showing at its start.
  std::vector<std::size_t> overlapping(long long start, long long end) const;
  // The first of overlapping(start, end), without sorting the others.
  std::optional<std::size_t> match(long long start, long long end) const;

 private:
  struct Stored {
    int start;
    int end;
    std::uint32_t offset;  // into texts_
    std::uint32_t length;
  };
  template <typename Visit>
  void forEachOverlapping(long long start, long long end, Visit&& visit) const;

  std::vector<Stored> cues_;
  std::string texts_;
  // The index: cue numbers by start (then file order), their starts, and a
  // tree over that order holding each range's latest end, so that a query
  // descends only into ranges that reach past its start.
  std::vector<std::uint32_t> byStart_;
  std::vector<int> starts_;
  std::vector<int> latestEnd_;
  std::size_t leaves_ = 0;
  CueReading reading_;
};

// The cue an event's times (centiseconds, as the line holds them) match;
// none when the line has no times or nothing overlaps.
std::optional<std::size_t> referenceMatchOf(const Reference& reference, std::string_view line);

// Whether an event waits for its translation: its visible text is empty, or
// it is the text of the cue its times match. line is in the code page.
bool isUntranslated(const Reference& reference, std::string_view line, CodePage page);

// The script of a new translation: the import of the reference file, with
// every event's text left empty, so that each cue gives one event with its
// times and look. Throws as SubtitleFile::import.
ImportResult newTranslationScript(SubtitleFile& file, ImportOptions options,
                                  ByteProgress* progress = nullptr);

}  // namespace corvilen
