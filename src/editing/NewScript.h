// A new script file at the name the user chose in the save dialog: the one
// way New script (and anything else that makes a script of its own) creates
// the file, before the window opens it.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "EventLines.h"
#include "Outcome.h"

namespace corvilen {

struct FileFingerprint;

// The file is the chosen name with ".ssa" appended unless it already ends
// so. Refused with "File already exists!" when the chosen name or that file
// is there, and with "Could not save File!" and the reason when it cannot be
// written; either way nothing is left behind. created holds the file's path,
// and written, when given, what the file now is (so that the lines can
// become the open script without reading the file back). New script and
// import both create their file here.
Outcome createScriptFile(const QString& chosenName, LineList header, LineList events,
                         QString& created, FileFingerprint* written = nullptr);
// The same for a script that write makes at the path it is given: write
// returns false when something stands there (nothing written) and throws
// FileError when it cannot write; anything else it throws goes through.
Outcome createScriptFile(const QString& chosenName, QString& created,
                         const std::function<bool(const std::filesystem::path&)>& write);
// New script: the header template followed by the 0:00:05.00 template line.
Outcome createNewScript(const QString& chosenName, QString& created);

}  // namespace corvilen
