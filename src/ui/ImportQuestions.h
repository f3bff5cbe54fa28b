// What Import asks of a subtitle file before reading it, shared by every
// command that reads one (Import, a reference, a new translation).
#pragma once

#include <QString>
#include <optional>

#include "Dialogs.h"
#include "Import.h"

namespace corvilen {

// The file dialog's filter for the files import reads.
extern const QString kSubtitleFileFilter;

// The questions: the encoding when the detector guessed it, a MicroDVD
// file's frame rate, whether an EBU STL file's 30 frames are 29.97. nullopt
// when the user cancelled one (or answered what cannot be read, which is
// said). Throws as SubtitleFile::probe.
std::optional<ImportOptions> askImportQuestions(Dialogs& dialogs, QWidget* parent,
                                                SubtitleFile& file);

}  // namespace corvilen
