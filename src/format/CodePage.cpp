#include "CodePage.h"

#include <array>

namespace corvilen {
namespace {

// Only 0x80-0x9F differ from Latin-1. The table is written out rather than
// taken from a converter: converters disagree on the five undefined bytes
// (ICU maps them to C1 controls, others to U+FFFD), and the round trip must
// not depend on the build.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char16_t unicodeOfByte(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<char> byteOfUnicode(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<char>(character);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == character) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

std::string utf8FromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  // Runs of ASCII, most of any script, are copied whole.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    if (ascii == bytes.size()) break;
    appendUtf8(out, unicodeOfByte(static_cast<unsigned char>(bytes[ascii])));
    i = ascii + 1;
  }
  return out;
}

std::optional<std::string> bytesFromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
      c = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F;
      length = 3;
    } else {
      // Four-byte sequences lie outside the code page anyway.
      return std::nullopt;
    }
    if (i + length > utf8.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // An overlong form is not valid UTF-8 and could smuggle in a NUL.
    if ((length == 2 && c < 0x80) || (length == 3 && c < 0x800)) return std::nullopt;
    const std::optional<char> byte = byteOfUnicode(c);
    if (!byte) return std::nullopt;
    out += *byte;
    i += length;
  }
  return out;
}

QString toDisplay(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = QChar(unicodeOfByte(static_cast<unsigned char>(bytes[i])));
  return text;
}

std::optional<std::string> fromDisplay(const QString& text) {
  std::string bytes(static_cast<std::size_t>(text.size()), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const std::optional<char> byte = byteOfUnicode(text[i].unicode());
    if (!byte) return std::nullopt;
    bytes[static_cast<std::size_t>(i)] = *byte;
  }
  return bytes;
}

std::optional<QChar> firstUnencodable(const QString& text) {
  for (QChar c : text)
    if (!byteOfUnicode(c.unicode())) return c;
  return std::nullopt;
}

}  // namespace corvilen
