// Windows-1252, the code page of every script. Nothing inside the model is
// ever decoded: text is converted only where a script's bytes meet a widget or
// an export, and always through the one table here, so every byte value
// 0-255 comes back as it went in.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace corvilen {

// The Unicode character a byte stands for. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of
// the same number, so that they survive a round trip.
char16_t unicodeOfByte(unsigned char byte);
// The byte that stands for a character; nullopt when the code page has none.
std::optional<char> byteOfUnicode(char32_t character);

// The bytes as UTF-8.
std::string utf8FromBytes(std::string_view bytes);
// UTF-8 text back in Windows-1252; nullopt when it is not valid UTF-8 or holds
// a character the code page cannot hold.
std::optional<std::string> bytesFromUtf8(std::string_view utf8);

QString toDisplay(std::string_view bytes);
// The text in Windows-1252; nullopt when a character has no place in it.
std::optional<std::string> fromDisplay(const QString& text);
// The first character the code page cannot hold, if any.
std::optional<QChar> firstUnencodable(const QString& text);

}  // namespace corvilen
