// Import: subtitles from other programs (SRT, ASS, SSA v4, WebVTT, MicroDVD,
// TTML/DFXP in any common encoding, and EBU STL) become a new native script:
// the template's header block and one fixed-column event line per cue, in
// the file's order.
//
// Every mapping choice is made here, and only here:
//  - Times round to the nearest centisecond. A cue that starts after
//    9:59:59.99 is left out and listed; an end after it becomes 9:59:59.99;
//    an end before its start is kept and reported.
//  - Font, position, size, emphasis and colour come from the cue's style,
//    overridden by the tags of the override block the text starts with. A
//    value the field's vocabulary holds exactly becomes its code; any other
//    gives the nearest choice and stays, exact, as a tag at the start of the
//    text ({\c&HBBGGRR&}, {\fs37}, {\fnName}, {\a10}), and the report says
//    so. The middle centre's nearest place is bottom centre; an unknown
//    font's nearest is Arial. Sizes scale from the file's canvas to 480 lines.
//  - Tags SSA v4 renders (\i \b \u \s \c \fs \fn \k \K \kf \ko \a \r) stay in
//    the text; \1c is written \c. Every other tag (\pos, \move, \fad, \blur,
//    \an inside the text, ...) and drawings are left out, one report line
//    per kind with the cues. Comments in override blocks stay.
//  - "Scroll up;Y1;Y2;delay" becomes a scroll text and "Banner;delay" a
//    banner, with the lowest speed whose exported delay is that delay (the
//    nearest when none is); any other effect is left out and reported.
//  - The header block is the template's; its general font setting is the
//    active form when the file's MainB style is that form's (Arial, E0E0E0).
//  - Code page: the one chosen, or the first of 1252, 1250, 1251, 1253-1258
//    that holds every character. Characters it cannot hold are listed and
//    become "?" only when the caller consents (lossy); otherwise nothing is
//    made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "Script.h"
#include "SubtitleReaders.h"

namespace corvilen {

enum class SubtitleFormat { Srt, Ass, WebVtt, MicroDvd, Ttml, EbuStl };

// Why a file cannot be imported; what() is one sentence without the path.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user stopped the import (ByteProgress::cancelled); nothing was made.
class ImportCancelled : public ImportError {
 public:
  ImportCancelled() : ImportError("the import was cancelled") {}
};

inline constexpr double kDefaultFrameRate = 23.976;

struct ImportOptions {
  std::string encoding;  // an iconv name; empty detects
  std::optional<CodePage> codePage;
  // MicroDVD; else the file's, else 23.976. EBU STL: 29.97 reads an
  // STL30.01 file's time codes as a 29.97 video's.
  std::optional<double> framesPerSecond;
  bool lossy = false;
  // The size a script may have, which Open holds to (kMaxScriptBytes and
  // kMaxScriptLines); an import that would pass either is refused before
  // anything is written. Smaller limits only serve tests.
  std::uint64_t maxScriptBytes = kMaxScriptBytes;
  std::size_t maxScriptLines = kMaxScriptLines;
};

struct ImportResult {
  Lines header;
  Lines events;                // in the code page; empty when they went to a file
  std::size_t eventCount = 0;  // the events made; 0 when they were not
  CodePage codePage = kDefaultCodePage;
  SubtitleFormat format = SubtitleFormat::Srt;
  std::string encoding;               // the one the file was read in
  std::vector<std::string> warnings;  // UTF-8, one sentence each
  // Characters the code page cannot hold, each once, in the order found.
  // When not empty and not lossy, header and events are empty.
  std::u32string unencodable;
  bool complete() const { return eventCount > 0; }
};

// The format the text is in; nullopt when it is none import reads.
std::optional<SubtitleFormat> detectSubtitleFormat(std::string_view utf8);
std::string_view formatName(SubtitleFormat format);  // "SRT", "ASS/SSA", ...

// What reading a file's cues alone found (SubtitleFile::forEachCue).
struct CueReading {
  SubtitleFormat format = SubtitleFormat::Srt;
  std::string encoding;               // the one the file was read in
  std::vector<std::string> warnings;  // the readers' notes, UTF-8, one sentence each
};

// What the window asks before importing: the format, and for MicroDVD the
// frame rate the file declares (for EBU STL its time code's, 25 or 30). Throws ImportError like
// importSubtitles.
struct SubtitleProbe {
  SubtitleFormat format;
  std::optional<double> declaredFrameRate;
  std::string encoding;          // the one it was read in
  bool encodingGuessed = false;  // by the detector: worth asking the user
};
SubtitleProbe probeSubtitles(std::string bytes, std::string_view encoding = {});

// Throws ImportError for an empty or binary file, an unknown encoding, a
// native script, a file in no format import reads, and one without cues.
ImportResult importSubtitles(std::string bytes, const ImportOptions& options);

// A subtitle file opened for import: the one way the window, a drop and the
// command line read one. A file in UTF-8 (the usual case) is read in 1 MiB
// pieces, never whole: its first piece tells what probe() says, and the
// import reads it in one pass (ASS in two). Any other file is read whole,
// once, when probe() or import() first needs it, and its bytes are kept for
// what follows. What the file was when it was opened is kept too: a file that
// changes before the import has read it ("the file changed while it was
// read; nothing was imported") gives no result, even when it changed while
// the window asked its questions.
class SubtitleFile {
 public:
  // Throws ImportError when the first piece already tells that the file
  // cannot be imported (a native script).
  explicit SubtitleFile(const std::filesystem::path& path);
  ~SubtitleFile();
  SubtitleFile(SubtitleFile&&) noexcept;
  SubtitleFile& operator=(SubtitleFile&&) noexcept;

  // The file's size when it was opened.
  std::uint64_t size() const;
  // As probeSubtitles for the file's bytes (in encoding, when given); throws
  // ImportError and FileError.
  SubtitleProbe probe(std::string_view encoding = {});
  // The import, under Open's checks and limits; throws ImportError,
  // ImportCancelled and FileError.
  ImportResult import(const ImportOptions& options, ByteProgress* progress = nullptr);
  // The same import written to a new script file at output as its events
  // are made, so that the script is never held in memory: the result has no
  // events (eventCount says how many were written), and the file is there
  // only when the result is complete(). A refusal, a cancel, a file that
  // changed, or characters the page cannot hold without lossy leave
  // nothing. Throws FileExistsError when anything stands at output, and
  // ImportError, ImportCancelled and FileError as import().
  ImportResult importTo(const std::filesystem::path& output, const ImportOptions& options,
                        ByteProgress* progress = nullptr);
  // What import() would give, but for the events, which are made and let go:
  // the warnings, the code page, the characters it cannot hold, or the
  // refusal, known before the user is asked where to save the script.
  ImportResult assess(const ImportOptions& options, ByteProgress* progress = nullptr);
  // The cues as import reads them (the same readers, encodings, checks and
  // refusals, "no subtitle was found in it" among them), each handed to sink
  // as it is read; no event line is made, so no code page is chosen and no
  // limit of a script applies. A file read in pieces that turns out not to
  // be what its first piece promised is read again whole: startOver is
  // called first, and the cues handed on before count for nothing. Throws
  // ImportError, ImportCancelled and FileError.
  CueReading forEachCue(const ImportOptions& options, const CueSink& sink,
                        const std::function<void()>& startOver, ByteProgress* progress = nullptr);

 private:
  ImportResult run(const ImportOptions& options, ByteProgress* progress, NewScriptWriter* output,
                   bool keepEvents, const CueSink* cues = nullptr,
                   const std::function<void()>* startOver = nullptr);

  struct Opened;
  std::unique_ptr<Opened> opened_;
};

// SubtitleFile(path).import(options, progress).
ImportResult importSubtitleFile(const std::filesystem::path& path, const ImportOptions& options,
                                ByteProgress* progress = nullptr);

// The tags of SSA text that import leaves out because SSA v4 cannot show
// them ("pos", "fad", "an", "p", ...): each name once, in the order found,
// appended to names when not there yet. With isBlock the text is the inside
// of one override block; otherwise the blocks are found by their braces.
void collectTagsImportLeavesOut(std::string_view text, bool isBlock,
                                std::vector<std::string>& names);

// "U+4E2D 中, U+6587 文" for a report (at most the first twelve).
std::string describeCharacters(const std::u32string& characters);

}  // namespace corvilen
