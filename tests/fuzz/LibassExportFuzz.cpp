// Exports arbitrary bytes, read as a script, to ASS and hands the result to
// libass the way a player reads a file: libass must read every Dialogue line
// the export wrote as one event, with the script's play area and scaled
// borders and shadows.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" {
#include <ass/ass.h>
}

#include "Export.h"
#include "Script.h"

namespace {

using namespace corvilen;

void check(bool holds) {
  if (!holds) std::abort();
}

void quiet(int, const char*, va_list, void*) {}

ASS_Library* library() {
  static ASS_Library* const instance = [] {
    ASS_Library* made = ass_library_init();
    ass_set_message_cb(made, quiet, nullptr);
    return made;
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SplitScript script = splitScript(parseLines(bytes));
  const ExportResult exported = exportAss(script.header, script.events);

  std::string file;
  int dialogues = 0;
  for (const std::string& line : exported.lines) {
    if (line.starts_with("Dialogue:")) ++dialogues;
    file += line;
    file += "\r\n";
  }
  ASS_Track* track = ass_read_memory(library(), file.data(), file.size(), nullptr);
  check(track != nullptr);
  check(track->n_events == dialogues);
  check(track->PlayResX == kPlayResX);
  check(track->PlayResY == exportContextOf(script.header).playResY);
  check(track->ScaledBorderAndShadow == 1);
  ass_free_track(track);
  return 0;
}
