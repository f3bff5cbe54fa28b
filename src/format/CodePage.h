// The Windows code pages 1250-1258 a script's 8-bit text can be in; 1252 is
// every script's until the user picks another. Nothing inside the model is
// ever decoded: text is converted only where a script's bytes meet a widget,
// an export or an import, and always through the tables here, so every byte
// value 0-255 comes back as it went in, whichever page is chosen.
#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvilen {

enum class CodePage { Cp1250, Cp1251, Cp1252, Cp1253, Cp1254, Cp1255, Cp1256, Cp1257, Cp1258 };
inline constexpr CodePage kDefaultCodePage = CodePage::Cp1252;

// All nine, in number order.
std::span<const CodePage> allCodePages();
// 1250 ... 1258.
int numberOf(CodePage page);
std::optional<CodePage> codePageOfNumber(long long number);
// "Windows-1251 (Cyrillic)".
std::string_view codePageName(CodePage page);

// The Unicode character a byte stands for. Bytes a page leaves undefined
// stand for the code point of the same number (the C1 control for
// 0x80-0x9F), so that they survive a round trip.
char16_t unicodeOfByte(unsigned char byte, CodePage page = kDefaultCodePage);
// The byte that stands for a character; nullopt when the page has none.
std::optional<char> byteOfUnicode(char32_t character, CodePage page = kDefaultCodePage);

// The bytes as UTF-8.
std::string utf8FromBytes(std::string_view bytes, CodePage page = kDefaultCodePage);
// UTF-8 text back in the page; nullopt when it is not valid UTF-8 or holds a
// character the page cannot hold.
std::optional<std::string> bytesFromUtf8(std::string_view utf8, CodePage page = kDefaultCodePage);

QString toDisplay(std::string_view bytes, CodePage page = kDefaultCodePage);
// The text in the page; nullopt when a character has no place in it.
std::optional<std::string> fromDisplay(const QString& text, CodePage page = kDefaultCodePage);
// The first character the page cannot hold, if any.
std::optional<QChar> firstUnencodable(const QString& text, CodePage page = kDefaultCodePage);

// Valid UTF-8 decoded one character at a time; nullopt at the first invalid,
// overlong or surrogate sequence. position moves past the character.
std::optional<char32_t> nextUtf8Character(std::string_view utf8, std::size_t& position);
void appendUtf8(std::string& out, char32_t character);

}  // namespace corvilen
