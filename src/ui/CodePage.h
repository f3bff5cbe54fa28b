// The code page at the edge where a script's bytes meet a widget. Scripts are
// Windows-1252; nothing inside the model is ever decoded.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace corvilen {

QString toDisplay(std::string_view bytes);
// The text in Windows-1252; nullopt when a character has no place in it.
std::optional<std::string> fromDisplay(const QString& text);
// The first character the code page cannot hold, if any.
std::optional<QChar> firstUnencodable(const QString& text);

}  // namespace corvilen
