// The program's command line: "corvilen [FILE]", --help, --version,
// "corvilen export INPUT.ssa OUTPUT.ass|.srt|.vtt|.ttml [--fps N] [--plain]" and "corvilen import
// IN OUT.ssa [--encoding NAME] [--code-page N] [--fps N] [--lossy]". Kept apart from the main block
// so that tests can run it; no window is needed (the window's "corvilen FILE" is
// OpenFromCommandLine.h in ui/).
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

#include "Export.h"
#include "Import.h"

namespace corvilen {

struct CommandLineRequest {
  enum class Kind { Window, Export, Import, Exit };
  Kind kind = Kind::Window;
  QString file;                 // Window: the script to open, if any
  QString input;                // Export, Import
  QString output;               // Export, Import
  ImportOptions importOptions;  // Import
  ExportOptions exportOptions;  // Export: --fps, --plain
  int exitCode = 0;             // Exit
};

// Reads the arguments (the program's name first). Help, version and a
// mistake in the arguments are written to out or err and ask to exit. Needs a
// QCoreApplication for the program's name and version.
CommandLineRequest parseCommandLine(const QStringList& arguments, QTextStream& out,
                                    QTextStream& err);

// Exports input to output (the output's extension picks the format); the
// exit code. Frame-based output without a rate in options takes the rate of
// the video remembered for the script, or is refused. Warnings go to err,
// and so does the one-line reason of a failure, which leaves no output file
// behind.
int runExport(const QString& input, const QString& output, QTextStream& err,
              ExportOptions options = {});

// Imports subtitles into a new script at output, which must not exist yet;
// the exit code as for runExport. The script's code page is remembered for
// the window.
int runImport(const QString& input, const QString& output, const ImportOptions& options,
              QTextStream& err);

}  // namespace corvilen
