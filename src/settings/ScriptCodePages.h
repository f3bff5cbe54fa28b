// The code page each script is shown in, remembered between runs like the
// preview's video: keyed by the script's path, 1252 when none is stored.
#pragma once

#include <QString>

#include "CodePage.h"

namespace corvilen {

CodePage rememberedCodePage(const QString& scriptPath);
void rememberCodePage(const QString& scriptPath, CodePage page);

}  // namespace corvilen
