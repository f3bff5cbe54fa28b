// What every verb of the command line shares: exit codes, paths, the one-line
// messages, and reading a script named on the command line.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <filesystem>
#include <functional>
#include <optional>

#include "FilePath.h"
#include "Outcome.h"
#include "Script.h"

namespace corvilen {
class EventEditor;
}

namespace corvilen::cli {

struct VerbArguments;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// A message of the system as one line: line breaks (paragraphs included)
// become one space, any other control character "?", so that no argument can
// break or fake a line.
QString oneLine(const QString& text);

// A file name as it stands in a message. One that holds a control character
// is quoted the way shells write it back ($'film\nname.ssa'), so that a line
// break in a name is never taken for a space or for the end of the line.
QString shownName(const QString& name);

// The system's reason, with the names it holds shown as shownName does.
QString reasonNaming(const char* what, const QStringList& names);

// The hint for the first argument after the verb that starts with a dash and
// is none of the known options (QCommandLineParser reads "-das.ssa" as the
// options d, a, s, ...: a file is far likelier); empty when there is none.
QString unknownOptionHint(const QStringList& arguments, const QStringList& known);

// "corvilen: REASON" on one line; kFailed.
int fail(QTextStream& err, const QString& reason);

// "corvilen: WHY" and then "usage: USAGE", for a verb's arguments that make no
// sense; kBadArguments.
int badUsage(QTextStream& err, const QString& why, const QString& usage);

// Why a file named on the command line cannot be read; empty when it can.
// With tryOpen it is opened too, and the system's reason given.
QString unreadableReason(const QString& path, bool tryOpen = false);

// Reads the Corvilen script at path; nullopt with the one-line reason in *why
// (the file cannot be read, or is no script).
std::optional<SplitScript> readScript(const QString& path, QString* why);

// Reads the script named first into a document, runs an editing operation on
// it and writes the second name (in place when they are the same file). The
// operation sets *why to refuse; a refused or failed outcome writes nothing.
int retimeFile(const VerbArguments& args, QTextStream& err,
               const std::function<Outcome(EventEditor&, QString*)>& operation);

}  // namespace corvilen::cli
