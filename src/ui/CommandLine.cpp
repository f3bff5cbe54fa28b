#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Export.h"
#include "Import.h"
#include "OutputPath.h"
#include "Script.h"
#include "ScriptCodePages.h"
#include "Unit1.h"

namespace corvilen {
namespace {

const QString kExportCommand = "export";
const QString kImportCommand = "import";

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
      "status is 0 on success.\n"
      "\n"
      "Import subtitles (SRT, ASS, SSA, WebVTT, MicroDVD) into a new script:\n"
      "  corvilen import INPUT OUTPUT.ssa [--encoding NAME] [--code-page 1250..1258]\n"
      "                                   [--fps N] [--lossy]\n"
      "The exit status is 0 when done (warnings on stderr), 1 when refused (nothing\n"
      "written), 2 for bad arguments.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("file", "The script to open.", "[FILE]");
  const QCommandLineOption encoding("encoding", "Import: the input's encoding (e.g. cp1251).",
                                    "NAME");
  const QCommandLineOption codePage("code-page", "Import: the script's code page, 1250 to 1258.",
                                    "N");
  const QCommandLineOption fps("fps", "Import: frames per second of a MicroDVD file.", "N");
  const QCommandLineOption lossy(
      "lossy", "Import: replace characters the code page cannot hold with \"?\".");
  parser.addOptions({encoding, codePage, fps, lossy});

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
  const auto badArguments = [&](const QString& text) {
    err << "corvilen: " << text << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    request.exitCode = 2;
    return request;
  };
  const bool importing = !positional.isEmpty() && positional.front() == kImportCommand;
  if (!importing && (parser.isSet(encoding) || parser.isSet(codePage) || parser.isSet(fps) ||
                     parser.isSet(lossy)))
    return badArguments("--encoding, --code-page, --fps and --lossy belong to import");
  if (importing) {
    if (positional.size() != 3)
      return badArguments(
          "usage: corvilen import INPUT OUTPUT.ssa [--encoding NAME] [--code-page N] [--fps N] "
          "[--lossy]");
    ImportOptions& options = request.importOptions;
    if (parser.isSet(encoding)) {
      options.encoding = parser.value(encoding).toStdString();
      if (options.encoding.empty()) return badArguments("--encoding needs a name");
    }
    if (parser.isSet(codePage)) {
      bool number = false;
      const int value = parser.value(codePage).toInt(&number);
      options.codePage = number ? codePageOfNumber(value) : std::nullopt;
      if (!options.codePage) return badArguments("--code-page must be one of 1250 to 1258");
    }
    if (parser.isSet(fps)) {
      bool number = false;
      const double value = parser.value(fps).toDouble(&number);
      if (!number || !(value >= 1 && value <= 1000))
        return badArguments("--fps must be a number of frames per second from 1 to 1000");
      options.framesPerSecond = value;
    }
    options.lossy = parser.isSet(lossy);
    request.kind = CommandLineRequest::Kind::Import;
    request.input = positional.at(1);
    request.output = positional.at(2);
    return request;
  }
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
  const ExportResult result =
      exportScript(script.header, script.events, *format, rememberedCodePage(input));
  for (const std::string& warning : result.warnings)
    err << "corvilen: warning: " << QString::fromStdString(warning) << Qt::endl;
  try {
    writeLines(filePath(output), result.lines);
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  return 0;
}

int runImport(const QString& input, const QString& output, const ImportOptions& options,
              QTextStream& err) {
  if (const QString reason = unreadableReason(input); !reason.isEmpty())
    return fail(err, "cannot read " + input + ": " + reason);
  if (const auto refusal = outputRefusal(filePath(output), {filePath(input)}))
    return fail(err,
                output + ": " + QString::fromStdString(refusal->reason) + "; nothing was written");
  // Import makes a new script and never replaces a file.
  if (QFileInfo(output).exists() || QFileInfo(output).isSymLink())
    return fail(err, output + " already exists; import writes only a new script");
  ImportResult result;
  try {
    result = importSubtitleFile(filePath(input), options);
  } catch (const ImportError& error) {
    return fail(err, "cannot import " + input + ": " + QString::fromUtf8(error.what()));
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  for (const std::string& warning : result.warnings)
    err << "corvilen: warning: " << QString::fromStdString(warning) << Qt::endl;
  if (!result.complete())
    return fail(err, QString("cannot import %1: %2 cannot hold %3 (choose another --code-page, "
                             "or --lossy to replace them with \"?\")")
                         .arg(input, QString::fromUtf8(codePageName(result.codePage)),
                              QString::fromStdString(describeCharacters(result.unencodable))));
  if (!options.codePage && result.codePage != kDefaultCodePage)
    err << "corvilen: the script's code page is "
        << QString::fromUtf8(codePageName(result.codePage)) << Qt::endl;
  try {
    writeScript(filePath(output), result.header, result.events);
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  rememberCodePage(output, result.codePage);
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
