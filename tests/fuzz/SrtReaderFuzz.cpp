// Feeds arbitrary bytes to the Srt reader, alone and through the whole
// import, and checks that what comes out is a native script.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ImportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvilen;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (isValidUtf8(text)) fuzzing::checkReader(srtReader(fuzzing::checkCue), text);
  fuzzing::checkImport("", data, size);
  return 0;
}
