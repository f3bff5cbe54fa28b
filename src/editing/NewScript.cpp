#include "NewScript.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "Errors.h"
#include "Script.h"

namespace corvilen {

Outcome createScriptFile(const QString& chosenName, LineList header, LineList events,
                         QString& created) {
  const QString fileName = QString::fromStdString(newScriptFileName(chosenName.toStdString()));
  created = fileName;
  // A script is never written over anything already there.
  if (QFileInfo::exists(chosenName) || QFileInfo::exists(fileName))
    return Outcome::refused("File already exists!", "Error!");
  try {
    writeScript(std::filesystem::path(QFile::encodeName(fileName).toStdString()), header, events);
  } catch (const FileError& error) {
    return Outcome::refused("Could not save File!\n\n" + QString::fromLocal8Bit(error.what()),
                            "Error!");
  }
  return {};
}

Outcome createNewScript(const QString& chosenName, QString& created) {
  const Lines lines = newScriptLines();
  const Lines header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kHeaderLineCount));
  const Lines events(lines.begin() + static_cast<std::ptrdiff_t>(kHeaderLineCount), lines.end());
  return createScriptFile(chosenName, header, events, created);
}

}  // namespace corvilen
