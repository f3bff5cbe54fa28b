// What every reader must keep, whatever bytes it is given: no crash, no
// hang, and a script that is a native script: 17 header lines and event
// lines of the fixed layout, none holding CR, LF or NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "EventLine.h"
#include "Import.h"
#include "SubtitleReaders.h"
#include "TextDecoding.h"
#include "TimeCode.h"

namespace corvilen::fuzzing {

inline void check(bool holds) {
  if (!holds) std::abort();
}

// What a reader hands on: times that are no earlier than zero, and a look.
inline void checkCue(const Cue& cue) { check(cue.start >= 0 && cue.end >= 0 && cue.look); }

// The reader alone, on text that is valid UTF-8 as the decoding makes it.
inline void checkReader(std::unique_ptr<SubtitleReader> reader, std::string_view text) {
  readAll(*reader, text);
}

// The bytes as an import would take them, with the reader's format forced
// by the prefix that names it.
inline void checkImport(std::string_view prefix, const std::uint8_t* data, std::size_t size) {
  std::string bytes(prefix);
  bytes.append(reinterpret_cast<const char*>(data), size);
  ImportOptions options;
  options.lossy = true;
  try {
    const ImportResult result = importSubtitles(std::move(bytes), options);
    check(result.complete());
    check(result.header.size() == 17);
    for (const std::string& line : result.events) {
      check(line.size() >= 146);
      check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
      check(isTimeCode(readField(line, columns::kStartTime)));
      check(isTimeCode(readField(line, columns::kEndTime)));
    }
  } catch (const ImportError&) {
  }
}

}  // namespace corvilen::fuzzing
