// The script named on the command line ("corvilen FILE"), opened in the window.
#pragma once

#include <QString>

namespace corvilen {

class MainWindow;

// Opens the script named on the command line; one that does not exist or
// cannot be read leaves the window locked with a message naming the file and
// the reason.
void openFromCommandLine(MainWindow& form, const QString& file);

}  // namespace corvilen
