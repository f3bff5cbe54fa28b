// Subtitle files come in every encoding. This turns their bytes into UTF-8:
// a byte-order mark wins, then valid UTF-8, then UTF-16 without a mark (told
// by its zero bytes), then the detector's guess; a name given by the user
// overrides all of these.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvilen {

// Bytes that cannot be text, or an encoding the system does not know; what()
// is one sentence.
class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DecodedText {
  std::string utf8;      // without a byte-order mark
  std::string encoding;  // the name it was read in ("UTF-8", "WINDOWS-1251", ...)
  // Bytes that were not valid in that encoding, each read as U+FFFD.
  std::size_t replaced = 0;
  // The encoding is the detector's guess: no mark, not UTF-8, no name given.
  bool guessed = false;
};

// Encodings offered to the user when the detector had to guess, besides
// the guess itself: the Windows code pages, ISO 8859, Unicode and the
// common East Asian and Cyrillic ones, as iconv names.
const std::vector<std::string>& commonEncodings();

// An empty name detects; any other is an iconv name ("cp1251", "UTF-16LE",
// "GBK"). Throws DecodingError for an unknown name and for bytes that hold
// NUL or other control characters no text holds.
DecodedText decodeText(std::string bytes, std::string_view encoding = {});

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

}  // namespace corvilen
