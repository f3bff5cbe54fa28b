#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Export.h"
#include "OutputPath.h"
#include "Script.h"
#include "Unit1.h"

namespace corvilen {
namespace {

const QString kExportCommand = "export";

std::filesystem::path filePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Messages of the system can span lines; the command line promises one.
QString oneLine(QString text) {
  text.replace('\n', ' ');
  return text.trimmed();
}

int fail(QTextStream& err, const QString& reason) {
  err << "corvilen: " << oneLine(reason) << Qt::endl;
  return 1;
}

// Why a file cannot be opened for reading; empty when it can.
QString unreadableReason(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return "the file does not exist";
  if (info.isDir()) return "it is a folder";
  // A device or a pipe could feed data without end.
  if (!info.isFile()) return "it is not a regular file";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return {};
}

}  // namespace

CommandLineRequest parseCommandLine(const QStringList& arguments, QTextStream& out,
                                    QTextStream& err) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Editor for SubStation Alpha scripts.\n"
      "\n"
      "Without FILE the window opens with no script; with FILE it opens that script.\n"
      "\n"
      "Export for players, without opening a window:\n"
      "  corvilen export INPUT.ssa OUTPUT.ass   ASS (v4.00+), UTF-8\n"
      "  corvilen export INPUT.ssa OUTPUT.srt   SRT, UTF-8\n"
      "The output's extension picks the format. Warnings go to stderr; the exit\n"
      "status is 0 on success.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("file", "The script to open.", "[FILE]");

  CommandLineRequest request;
  if (!parser.parse(arguments)) {
    err << "corvilen: " << oneLine(parser.errorText()) << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    request.exitCode = 2;
    return request;
  }
  if (parser.isSet(help) || parser.isSet("help-all")) {
    out << parser.helpText();
    out.flush();
    request.kind = CommandLineRequest::Kind::Exit;
    return request;
  }
  if (parser.isSet(version)) {
    out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
        << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    return request;
  }
  const QStringList positional = parser.positionalArguments();
  if (!positional.isEmpty() && positional.front() == kExportCommand) {
    if (positional.size() != 3) {
      err << "corvilen: usage: corvilen export INPUT.ssa OUTPUT.ass|OUTPUT.srt" << Qt::endl;
      request.kind = CommandLineRequest::Kind::Exit;
      request.exitCode = 2;
      return request;
    }
    request.kind = CommandLineRequest::Kind::Export;
    request.input = positional.at(1);
    request.output = positional.at(2);
    return request;
  }
  if (positional.size() > 1) {
    err << "corvilen: only one script can be opened at a time" << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    request.exitCode = 2;
    return request;
  }
  if (!positional.isEmpty()) request.file = positional.front();
  return request;
}

int runExport(const QString& input, const QString& output, QTextStream& err) {
  const std::optional<PlayerFormat> format = playerFormatOfPath(filePath(output));
  if (!format)
    return fail(err, output + ": unknown extension; the output must end in .ass or .srt");
  if (const auto refusal = outputRefusal(filePath(output), {filePath(input)})) {
    if (refusal->kind == OutputRefusal::Kind::SameAsInput)
      return fail(err, output + ": the export cannot replace its input");
    return fail(err,
                output + ": " + QString::fromStdString(refusal->reason) + "; nothing was written");
  }
  if (const QString reason = unreadableReason(input); !reason.isEmpty())
    return fail(err, "cannot read " + input + ": " + reason);

  Lines lines;
  try {
    lines = readLines(filePath(input));
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  if (!hasSignature(lines))
    return fail(err, input + ": not a Corvilen script (its first line is not the signature line)");
  const SplitScript script = splitScript(std::move(lines));
  const ExportResult result = exportScript(script.header, script.events, *format);
  for (const std::string& warning : result.warnings)
    err << "corvilen: warning: " << QString::fromStdString(warning) << Qt::endl;
  try {
    writeLines(filePath(output), result.lines);
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  return 0;
}

void openFromCommandLine(TForm1& form, const QString& file) {
  if (const QString reason = unreadableReason(file); !reason.isEmpty()) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    form.dialogs().warning(&form, QString("Cannot open \"%1\": %2.").arg(shown, reason),
                           "File load error!");
    return;
  }
  form.openScript(file);
}

}  // namespace corvilen
