// The video each script was last previewed with, remembered between runs:
// the window opens it again with the script, and the command line's export
// takes its frame rate.
#pragma once

#include <QString>

namespace corvilen {

// The video remembered for the script at scriptPath (as the window names it);
// empty when there is none.
QString rememberedVideo(const QString& scriptPath);
void rememberVideo(const QString& scriptPath, const QString& video);

}  // namespace corvilen
