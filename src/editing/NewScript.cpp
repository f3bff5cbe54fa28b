/*
 * Creates a script file under a chosen name and reports the result as an Outcome. The template
 * lines pass through the overload taking lines, which wraps them in a callback for the overload
 * that checks the name, runs the write and turns a FileError into a refusal.
 */
#include "NewScript.h"

#include <QFileInfo>

#include "Errors.h"
#include "FilePath.h"
#include "Script.h"

namespace corvilen {

Outcome createScriptFile(const QString& chosenName, QString& created,
                         const std::function<bool(const std::filesystem::path&)>& write) {
  const QString fileName = QString::fromStdString(newScriptFileName(chosenName.toStdString()));
  // Set before the checks, so the caller gets the path even when the call is refused.
  created = fileName;
  const Outcome exists = Outcome::refused("File already exists!", "Error!");
  // A script is never written over anything already there, a link that
  // leads nowhere included.
  if (QFileInfo::exists(chosenName)) return exists;
  try {
    // The check above saw only the chosen name: "talk" may be free while "talk.ssa" is taken,
    // which write reports with false.
    if (!write(filePath(fileName))) return exists;
  } catch (const FileError& error) {
    return Outcome::refused("Could not save File!\n\n" + QString::fromLocal8Bit(error.what()),
                            "Error!");
  }
  return {};
}

Outcome createScriptFile(const QString& chosenName, LineList header, LineList events,
                         QString& created, FileFingerprint* written) {
  return createScriptFile(chosenName, created, [&](const std::filesystem::path& path) {
    return writeNewScript(path, header, events, nullptr, written);
  });
}

Outcome createNewScript(const QString& chosenName, QString& created) {
  const Lines lines = newScriptLines();
  const Lines header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kHeaderLineCount));
  const Lines events(lines.begin() + static_cast<std::ptrdiff_t>(kHeaderLineCount), lines.end());
  return createScriptFile(chosenName, header, events, created);
}

}  // namespace corvilen
