/*
 * Gives the command line's verbs their error lines, their script reading and one shared
 * edit-and-save run. Text meant for the terminal passes through shownName() for file names and
 * oneLine() for whole reasons, and fail() prints the result and returns the exit code.
 * retimeFile() checks the output, reads the input through readScript(), applies the caller's
 * operation to a document and writes only if nothing was refused on the way.
 */
#include "CliSupport.h"

#include <QFile>
#include <algorithm>

#include "Errors.h"
#include "EventEditor.h"
#include "FilePath.h"
#include "OutputPath.h"
#include "ScriptDocument.h"
#include "ScriptFile.h"
#include "VerbArguments.h"

namespace corvilen::cli {

QString oneLine(const QString& text) {
  QString line;
  line.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar character = text.at(i);
    if (character == u'\n') {
      // A paragraph's break is one space, as a single line break is.
      if (i == 0 || text.at(i - 1) != u'\n') line += u' ';
    } else if (character.category() == QChar::Other_Control) {
      // The newline test must come first, since a newline is a control character too. A Windows
      // line break therefore becomes "? ".
      line += u'?';
    } else {
      line += character;
    }
  }
  return line.trimmed();
}

QString shownName(const QString& name) {
  const bool plain = std::none_of(name.begin(), name.end(), [](QChar character) {
    return character.category() == QChar::Other_Control;
  });
  // Names without control characters come back untouched, even with quotes or backslashes in them;
  // escaping applies only inside the $'...' form.
  if (plain) return name;
  QString shown = "$'";
  for (const QChar character : name) {
    switch (character.unicode()) {
      case '\\':
        shown += "\\\\";
        break;
      case '\'':
        shown += "\\'";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\t':
        shown += "\\t";
        break;
      // Other control characters become two hex digits: escape, 27, is written \x1b.
      default:
        if (character.category() == QChar::Other_Control)
          shown += QString("\\x%1").arg(character.unicode(), 2, 16, QChar(u'0'));
        else
          shown += character;
    }
  }
  return shown + "'";
}

// Call this before fail(): oneLine() would turn a line break inside a name into a space, and the
// name would no longer be found in the text.
QString reasonNaming(const char* what, const QStringList& names) {
  QString text = QString::fromLocal8Bit(what);
  for (const QString& name : names)
    if (shownName(name) != name) text.replace(name, shownName(name));
  return text;
}

QString unknownOptionHint(const QStringList& arguments, const QStringList& known) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    // After "--" everything is a file name, and a lone "-" is no option either.
    if (argument == "--") break;
    if (!argument.startsWith('-') || argument == "-") continue;
    // Only the part before "=" is compared with the known names, while the message shows the
    // argument whole.
    const QString name = argument.section('=', 0, 0);
    if (known.contains(name)) continue;
    return QString(
               "unknown option %1; a file whose name starts with \"-\" is named ./%1 or "
               "after --")
        .arg(shownName(argument));
  }
  return {};
}

int fail(QTextStream& err, const QString& reason) {
  err << "corvilen: " << oneLine(reason) << Qt::endl;
  return kFailed;
}

// Unlike fail(), this does not pass its texts through oneLine(), so they must already be single
// lines.
int badUsage(QTextStream& err, const QString& why, const QString& usage) {
  err << "corvilen: " << why << Qt::endl << "usage: " << usage << Qt::endl;
  return kBadArguments;
}

QString unreadableReason(const QString& path, bool tryOpen) {
  if (const std::optional<std::string> refusal = inputRefusal(filePath(path), tryOpen))
    return QString::fromLocal8Bit(*refusal);
  return {};
}

// why must not be null. It is written only on failure, which lets retimeFile() use the same string
// for the operation's refusal.
std::optional<SplitScript> readScript(const QString& path, QString* why) {
  if (const QString reason = unreadableReason(path); !reason.isEmpty()) {
    *why = "cannot read " + shownName(path) + ": " + reason;
    return std::nullopt;
  }
  Lines lines;
  try {
    lines = readLines(filePath(path));
  } catch (const FileError& error) {
    *why = reasonNaming(error.what(), {path});
    return std::nullopt;
  }
  if (!hasSignature(lines)) {
    *why = shownName(path) + ": not a Corvilen script (its first line is not the signature line)";
    return std::nullopt;
  }
  return splitScript(std::move(lines));
}

// Reads IN into a document, runs the window's operation on it and writes OUT
// (in place when they are the same file: the safe save writes beside it and
// renames). A refusal writes nothing.
int retimeFile(const VerbArguments& args, QTextStream& err,
               const std::function<Outcome(EventEditor&, QString*)>& operation) {
  // The output may be the input itself (written in place, as Apply does),
  // never a folder, FIFO or device.
  const QString& output = args.positional.at(1);
  // positional must already hold both names, input first. The output is judged before the input is
  // read, so a bad target costs no work.
  if (const auto refusal = outputRefusal(filePath(output), {filePath(args.positional.at(0))});
      refusal && refusal->kind != OutputRefusal::Kind::SameAsInput)
    return fail(err, shownName(output) + ": " + QString::fromStdString(refusal->reason) +
                         "; nothing was written");
  QString why;
  const std::optional<SplitScript> script = readScript(args.positional.at(0), &why);
  if (!script) return fail(err, why);
  ScriptDocument document;
  document.load(mergeScript(script->header, script->events));
  EventEditor editor(document);
  const Outcome outcome = operation(editor, &why);
  // An operation refuses by filling why, and that counts whatever outcome it returns.
  if (!why.isEmpty()) return fail(err, why);
  // Other outcomes go on to the write; their messages are not printed.
  if (outcome.kind == Outcome::Kind::Refused || outcome.kind == Outcome::Kind::Failed) {
    QStringList texts;
    for (const Message& message : outcome.messages) texts << message.text;
    return fail(err, texts.join(' '));
  }
  try {
    writeScript(filePath(output), document.header(), document.events());
  } catch (const FileError& error) {
    return fail(err, reasonNaming(error.what(), {output}));
  }
  return kDone;
}

}  // namespace corvilen::cli
