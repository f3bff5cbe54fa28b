// Feeds arbitrary bytes to the format layer and the exporter as if they were a
// script file and checks what every script must keep: no line holds CR, LF or
// NUL, lines written and read again are the same lines, and a CR LF file
// comes back byte for byte. Sanitizer reports and failed checks both stop the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Chaining.h"
#include "Codes.h"
#include "EventLine.h"
#include "EventText.h"
#include "Export.h"
#include "Script.h"

namespace {

using namespace corvilen;

void check(bool holds) {
  if (!holds) std::abort();
}

// Every line ends in CR LF, no CR or LF stands alone, and there is no NUL:
// the shape Corvilen writes.
bool isCrLfFile(std::string_view bytes) {
  if (!bytes.empty() && !bytes.ends_with("\r\n")) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == '\0') return false;
    if (byte == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) return false;
    if (byte == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

void checkEventLine(const std::string& line, const std::string& previous, long long number) {
  const std::string tag = detectTypeTag(line, "[T]");
  const std::string entry = displayEntry(line, number, tag);
  check(entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  check(rebuildEntry(entry, line) == entry);
  check(editorTextOf(readText(line)).find_first_of(std::string_view("\r\0", 2)) ==
        std::string::npos);
  // A code written into a line that holds its field keeps every column.
  for (const Vocabulary vocabulary : {Vocabulary::Position, Vocabulary::Color, Vocabulary::Size,
                                      Vocabulary::Emphasis, Vocabulary::Font}) {
    const Field field = fieldOf(vocabulary);
    if (!holdsField(line, field)) continue;
    const std::string written = replaceField(line, field, codeOfChoice(vocabulary, 0));
    check(written.size() == line.size());
    check(choiceInLine(vocabulary, written) == 0);
  }
  if (holdsField(line, columns::kEndTime) && holdsField(previous, columns::kEndTime))
    check(chainedLine(line, previous).size() == line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Lines lines = parseLines(bytes);
  for (const std::string& line : lines)
    check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);

  const std::string written = serializeLines(lines);
  check(parseLines(written) == lines);
  if (isCrLfFile(bytes)) check(written == bytes);

  // Refused exactly when something other than padding follows a NUL.
  const std::size_t nul = bytes.find('\0');
  const bool dataAfterNul =
      nul != std::string_view::npos && bytes.find_first_not_of('\0', nul) != std::string_view::npos;
  check(lineOfEmbeddedNul(bytes).has_value() == dataAfterNul);

  const SplitScript split = splitScript(lines);
  check(mergeScript(split.header, split.events) == lines);

  // The event line functions on the first events; the rest adds little.
  std::string previous;
  long long number = 0;
  for (const std::string& line : split.events) {
    if (++number > 64) break;
    checkEventLine(line, previous, number);
    previous = line;
  }

  // The exporter takes whatever the script holds and writes its lines the
  // way a script is written, so no line of either format may hold a byte
  // that would split it.
  for (const PlayerFormat format : {PlayerFormat::Ass, PlayerFormat::Srt}) {
    const ExportResult exported = exportScript(split.header, split.events, format);
    for (const std::string& line : exported.lines)
      check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  }
  return 0;
}
