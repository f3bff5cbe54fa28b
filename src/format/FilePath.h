// A path as Qt holds it (a QString) in the system's bytes: the one
// conversion every layer uses before it hands a path to the format's files.
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace corvilen {

inline std::filesystem::path filePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace corvilen
