// The reference each script is translated against, remembered between runs
// in the settings (never in the script): the file, and the answers its
// reading needed (an encoding that had to be named, a MicroDVD or EBU STL
// frame rate), so that reading it again asks nothing.
#pragma once

#include <QString>
#include <optional>

namespace corvilen {

struct RememberedReference {
  QString file;
  QString encoding;                       // empty: as the file says or the detector finds
  std::optional<double> framesPerSecond;  // none: the file's own
};

// The reference remembered for the script at scriptPath (as the window names
// it); nullopt when there is none.
std::optional<RememberedReference> rememberedReference(const QString& scriptPath);
void rememberReference(const QString& scriptPath, const RememberedReference& reference);
void forgetReference(const QString& scriptPath);

}  // namespace corvilen
