#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace corvilen {
namespace {

// Qt reaches windows-1252 through ICU, which leaves the five bytes the code
// page does not define (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 controls of
// the same value. Both directions go through one table built from the
// decoder, so every byte comes back as it went in.
struct Table {
  std::array<char16_t, 256> toUnicode{};
  bool fromUnicode(char16_t unicode, char& byte) const {
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) {
      byte = static_cast<char>(unicode);
      return toUnicode[static_cast<unsigned char>(byte)] == unicode;
    }
    for (int b = 0x80; b < 0xA0; ++b) {
      if (toUnicode[b] == unicode) {
        byte = static_cast<char>(b);
        return true;
      }
    }
    return false;
  }
};

const Table& table() {
  static const Table built = [] {
    Table t;
    QStringDecoder decoder("windows-1252");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      QString decoded = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
      decoder.resetState();
      // An undefined byte decodes to U+FFFD on some builds; keep it as the C1
      // control of the same number so it survives the round trip.
      t.toUnicode[b] = (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                           ? decoded[0].unicode()
                           : static_cast<char16_t>(b);
    }
    return t;
  }();
  return built;
}

}  // namespace

QString toDisplay(std::string_view bytes) {
  const Table& t = table();
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
  return text;
}

std::optional<std::string> fromDisplay(const QString& text) {
  const Table& t = table();
  std::string bytes(static_cast<std::size_t>(text.size()), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!t.fromUnicode(text[i].unicode(), bytes[static_cast<std::size_t>(i)])) return std::nullopt;
  }
  return bytes;
}

std::optional<QChar> firstUnencodable(const QString& text) {
  const Table& t = table();
  char ignored;
  for (QChar c : text)
    if (!t.fromUnicode(c.unicode(), ignored)) return c;
  return std::nullopt;
}

}  // namespace corvilen
