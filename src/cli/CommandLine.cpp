/*
 * Turns the argument list into a request and carries out exports and imports without a window.
 * parseCommandLine() only decides: it prints help or a complaint itself and then asks for an exit,
 * or fills in the names and options that runExport() and runImport() take. Those two check the
 * names first, then convert, print warnings and return the exit code. An import runs on a worker
 * thread while the calling thread draws progress and watches a flag set by signals. The code page
 * an import remembers is looked up again when a script is exported.
 */
#include "CommandLine.h"

#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>

#include "CliSupport.h"
#include "Export.h"
#include "Import.h"
#include "OutputPath.h"
#include "RememberedVideos.h"
#include "Script.h"
#include "ScriptCodePages.h"
#include "Subcommands.h"
#include "VideoSource.h"

namespace corvilen {

using cli::fail;
using cli::oneLine;
using cli::reasonNaming;
using cli::shownName;
using cli::unknownOptionHint;
using cli::unreadableReason;

namespace {

// A verb counts only as the first positional argument, so a script that is itself called "export"
// has to be named ./export.
const QString kExportCommand = "export";
const QString kImportCommand = "import";

// The frame rate of the video the window remembers for the script, if it
// opens.
std::optional<FrameRate> rememberedVideoFrameRate(const QString& script) {
  // The name is made absolute first, so a relative argument is resolved against the current
  // directory before the lookup.
  const QString video = rememberedVideo(QFileInfo(script).absoluteFilePath());
  if (video.isEmpty()) return std::nullopt;
  preview::VideoSource source;
  // A remembered video that no longer opens counts as no video; runExport() then asks for --fps.
  if (!source.open(video)) return std::nullopt;
  return frameRateOfNumber(source.frameRate());
}

}  // namespace

// Nothing here ends the process: each way out is a request of kind Exit. Bad arguments set exit
// code 2, while help and version leave the default.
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
      "  corvilen export INPUT.ssa OUTPUT.srt   SRT, UTF-8 (--plain: no markup)\n"
      "  corvilen export INPUT.ssa OUTPUT.vtt   WebVTT\n"
      "  corvilen export INPUT.ssa OUTPUT.ttml  TTML, IMSC 1.1 Text (also .xml, .dfxp)\n"
      "  corvilen export INPUT.ssa OUTPUT.stl   EBU STL (Tech 3264), teletext\n"
      "The output's extension picks the format. Frame-based formats (TTML, STL) take\n"
      "the rate of the script's video, or --fps N (23.976, 24, 25, 29.97, 30...).\n"
      "Warnings go to stderr; the exit status is 0 on success.\n"
      "\n"
      "Import subtitles (SRT, ASS, SSA, WebVTT, MicroDVD, TTML, EBU STL) into a new script:\n"
      "  corvilen import INPUT OUTPUT.ssa [--encoding NAME] [--code-page 1250..1258]\n"
      "                                   [--fps N] [--lossy]\n"
      "The exit status is 0 when done (warnings on stderr), 1 when refused (nothing\n"
      "written), 2 for bad arguments.\n"
      "\n" +
      subcommandsHelp());
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("file", "The script to open.", "[FILE]");
  const QCommandLineOption encoding("encoding", "Import: the input's encoding (e.g. cp1251).",
                                    "NAME");
  const QCommandLineOption codePage("code-page", "Import: the script's code page, 1250 to 1258.",
                                    "N");
  const QCommandLineOption fps(
      "fps", "Import: frames per second of a MicroDVD file. Export: of frame-based output.", "N");
  const QCommandLineOption lossy(
      "lossy", "Import: replace characters the code page cannot hold with \"?\".");
  const QCommandLineOption plain("plain", "Export to SRT: plain text only, line breaks kept.");
  // One parser holds the options of both verbs, so it accepts each of them anywhere; the checks
  // further down tie them to their verb.
  parser.addOptions({encoding, codePage, fps, lossy, plain});

  CommandLineRequest request;
  // parse() reports failure by its return value, where process() would print and exit by itself.
  if (!parser.parse(arguments)) {
    // An option given without its value also fails to parse but leaves no unknown names; then the
    // parser's own text is shown, made into one line.
    const QString hint =
        parser.unknownOptionNames().isEmpty()
            ? QString()
            : unknownOptionHint(arguments, {"-h", "--help", "-?", "--help-all", "-v", "--version"});
    err << "corvilen: " << (hint.isEmpty() ? oneLine(parser.errorText()) : hint) << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    request.exitCode = 2;
    return request;
  }
  // "--help-all" is an option of its own, added along with help, so it needs its own test. Help
  // comes before the verbs are checked: "export --help" prints it even though the file names are
  // missing.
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
  // Fills in the shared request and returns a copy, so that a check can refuse in one statement.
  const auto badArguments = [&](const QString& text) {
    err << "corvilen: " << text << Qt::endl;
    request.kind = CommandLineRequest::Kind::Exit;
    request.exitCode = 2;
    return request;
  };
  const bool importing = !positional.isEmpty() && positional.front() == kImportCommand;
  const bool exporting = !positional.isEmpty() && positional.front() == kExportCommand;
  if (!importing && (parser.isSet(encoding) || parser.isSet(codePage) || parser.isSet(lossy)))
    return badArguments("--encoding, --code-page and --lossy belong to import");
  if (!importing && !exporting && parser.isSet(fps))
    return badArguments("--fps belongs to import and export");
  if (!exporting && parser.isSet(plain)) return badArguments("--plain belongs to export");
  if (importing) {
    // Three counts the verb itself, the input and the output.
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
      // Text that is no number and a number that is no known code page both end up as nullopt, so
      // one test refuses both; "cp1251" is refused here, though --encoding takes such names.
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
      err << "corvilen: usage: corvilen export INPUT.ssa OUTPUT.ass|.srt|.vtt|.ttml|.stl [--fps N] "
             "[--plain]"
          << Qt::endl;
      request.kind = CommandLineRequest::Kind::Exit;
      request.exitCode = 2;
      return request;
    }
    ExportOptions& options = request.exportOptions;
    if (parser.isSet(fps)) {
      options.frameRate = readFrameRate(parser.value(fps).toStdString());
      if (!options.frameRate)
        return badArguments(
            "--fps must be a number of frames per second from 1 to 1000, such as 23.976 or 25");
    }
    options.plainText = parser.isSet(plain);
    // An unknown extension is let through here, hence the tests of format below; runExport()
    // reports it with exit code 1 rather than 2.
    const std::optional<PlayerFormat> format = playerFormatOfPath(filePath(positional.at(2)));
    if (options.plainText && format && !offersPlainText(*format))
      return badArguments("--plain belongs to an SRT export");
    // A rate that would have no effect is refused rather than ignored, so --fps 25 with an .srt
    // output ends with exit code 2.
    if (options.frameRate && format && !usesFrames(*format))
      return badArguments(QString("--fps is not used by %1, which counts in milliseconds")
                              .arg(QString::fromLatin1(nameOf(*format))));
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

// The options come by value because the frame rate and the title are filled in here. Everything
// that can refuse the export runs before writeExport(), so a refusal leaves the output as it was.
int runExport(const QString& input, const QString& output, QTextStream& err,
              ExportOptions options) {
  const std::optional<PlayerFormat> format = playerFormatOfPath(filePath(output));
  if (!format)
    return fail(err, shownName(output) +
                         ": unknown extension; the output must end in .ass, .srt, .vtt, .ttml, "
                         ".xml, .dfxp or .stl");
  // The input is passed along so that the same file under both names is noticed; retimeFile()
  // allows that case, an export does not.
  if (const auto refusal = outputRefusal(filePath(output), {filePath(input)})) {
    if (refusal->kind == OutputRefusal::Kind::SameAsInput)
      return fail(err, shownName(output) + ": the export cannot replace its input");
    return fail(err, shownName(output) + ": " + QString::fromStdString(refusal->reason) +
                         "; nothing was written");
  }
  // With true the file is opened as a trial, so the system's reason is reported before
  // readScript() looks at the content.
  if (const QString reason = unreadableReason(input, true); !reason.isEmpty())
    return fail(err, "cannot read " + shownName(input) + ": " + reason);
  QString why;
  const std::optional<SplitScript> script = cli::readScript(input, &why);
  if (!script) return fail(err, why);
  // A rate from --fps wins; the remembered video is opened only when the format counts in frames
  // and no rate was given.
  if (usesFrames(*format) && !options.frameRate) {
    options.frameRate = rememberedVideoFrameRate(input);
    if (!options.frameRate)
      return fail(err, shownName(output) + ": " + QString::fromLatin1(nameOf(*format)) +
                           " counts in frames and the script has no video to take the rate "
                           "from; give --fps N (such as 23.976 or 25)");
  }
  // Only the last extension is dropped: film.part1.ssa gives the title "film.part1".
  options.title = QFileInfo(input).completeBaseName().toStdString();
  ExportResult result;
  try {
    result =
        exportScript(script->header, script->events, *format, rememberedCodePage(input), options);
  } catch (const ExportError& error) {
    // The text of an ExportError is read as UTF-8, while a FileError's below is in the system's
    // local encoding; swapping the two would garble names that are not ASCII.
    return fail(err, "cannot export " + shownName(input) + " as " +
                         QString::fromLatin1(nameOf(*format)) + ": " +
                         QString::fromUtf8(error.what()));
  }
  // Warnings come out before the write, so they are seen even when writing fails.
  for (const std::string& warning : result.warnings)
    err << "corvilen: warning: " << QString::fromStdString(warning) << Qt::endl;
  try {
    writeExport(filePath(output), result);
  } catch (const FileError& error) {
    return fail(err, reasonNaming(error.what(), {output}));
  }
  return 0;
}

namespace {

// The one thing the handler touches. A signal handler may not lock a mutex or wake a condition
// variable, so it sets this flag and the waiting loop picks it up.
volatile std::sig_atomic_t stopAsked = 0;

extern "C" void askToStop(int) { stopAsked = 1; }

// The import written into output as it is made. On a terminal, an import
// that takes a while shows how far it has come on one line of stderr, drawn
// again in place and cleared when it ends. Ctrl+C (or a SIGTERM or SIGHUP)
// stops it as a cancel does, so that the partly written file is removed and
// nothing is left behind.
ImportResult importShowingProgress(const QString& input, const QString& output,
                                   const ImportOptions& options, QTextStream& err) {
  using namespace std::chrono_literals;
  const bool terminal = ::isatty(STDERR_FILENO);
  // Cleared before the handlers go in, so a signal from an earlier import cannot cancel this one.
  stopAsked = 0;
  struct sigaction stop {};
  stop.sa_handler = askToStop;
  sigemptyset(&stop.sa_mask);
  constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  // The earlier handlers are kept here and put back when the import has ended.
  struct sigaction before[std::size(kStopSignals)]{};
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &stop, &before[i]);
  // Shared with the worker, which reports through it and is cancelled through it. Like the other
  // locals the worker uses, it has to outlive the thread, which the join below ensures.
  ByteProgress progress;
  ImportResult result;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  // An exception that left the thread's function would end the program, so it is stored and thrown
  // again on the calling thread. result and failure need no lock, as they are read only after the
  // join.
  std::thread worker([&] {
    try {
      result = SubtitleFile(filePath(input)).importTo(filePath(output), options, &progress);
    } catch (...) {
      failure = std::current_exception();
    }
    // finished changes under the mutex, so the waiting thread cannot miss the change between
    // testing it and going to sleep.
    const std::lock_guard lock(mutex);
    finished = true;
    ended.notify_one();
  });
  const auto started = std::chrono::steady_clock::now();
  bool shown = false;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      // The wait ends at once when the worker is done. Otherwise it times out every 20 ms, and
      // that is also how soon a signal is noticed.
      if (ended.wait_for(lock, 20ms, [&] { return finished; })) break;
    }
    if (stopAsked) progress.cancelled = true;
    // An import that ends within half a second draws nothing, and neither does one whose stderr
    // goes to a file or pipe.
    if (!terminal || std::chrono::steady_clock::now() - started < 500ms) continue;
    const std::uint64_t total = progress.total;
    // total is read first and done is held to it, so the figure cannot pass 100 while the worker
    // moves on. 150 of 600 bytes gives 25; a total still at 0 gives 0 instead of a division by
    // zero.
    const std::uint64_t done = std::min<std::uint64_t>(progress.done, total);
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    err << "\rcorvilen: importing " << input << " " << percent << "%" << Qt::flush;
    shown = true;
  }
  // The join comes before the old handlers return, so a second Ctrl+C while the worker is removing
  // its file still only sets the flag.
  worker.join();
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &before[i], nullptr);
  // Goes back to the line's start and erases it, so that warnings or an error begin on a clean
  // line.
  if (shown) err << "\r\033[K" << Qt::flush;
  // Thrown only after the thread, the handlers and the progress line are dealt with; runImport()
  // turns it into a message.
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace

// The input is checked first, then the output. The test for an existing output also asks
// isSymLink(), because exists() follows links and is false for one whose target is gone.
int runImport(const QString& input, const QString& output, const ImportOptions& options,
              QTextStream& err) {
  if (const QString reason = unreadableReason(input, true); !reason.isEmpty())
    return fail(err, "cannot read " + input + ": " + reason);
  // Every refusal counts here, including the output being the input, which retimeFile() lets pass.
  if (const auto refusal = outputRefusal(filePath(output), {filePath(input)}))
    return fail(err,
                output + ": " + QString::fromStdString(refusal->reason) + "; nothing was written");
  // Import makes a new script and never replaces a file.
  if (QFileInfo(output).exists() || QFileInfo(output).isSymLink())
    return fail(err, output + " already exists; import writes only a new script");
  ImportResult result;
  try {
    result = importShowingProgress(input, output, options, err);
  } catch (const FileExistsError&) {
    // The output can still appear between the check above and the write; it then gets the same
    // message as if it had been there from the start.
    return fail(err, output + " already exists; import writes only a new script");
  } catch (const ImportError& error) {
    return fail(err, "cannot import " + input + ": " + QString::fromUtf8(error.what()));
  } catch (const FileError& error) {
    return fail(err, QString::fromLocal8Bit(error.what()));
  }
  for (const std::string& warning : result.warnings)
    err << "corvilen: warning: " << QString::fromStdString(warning) << Qt::endl;
  // Reached when the code page lacks some of the text's characters. The warnings are already out
  // by then, and the code page is not remembered.
  if (!result.complete())
    return fail(err, QString("cannot import %1: %2 cannot hold %3 (choose another --code-page, "
                             "or --lossy to replace them with \"?\")")
                         .arg(input, QString::fromUtf8(codePageName(result.codePage)),
                              QString::fromStdString(describeCharacters(result.unencodable))));
  // Said only when the code page was not chosen with --code-page and is not the default, since the
  // user could not otherwise know it.
  if (!options.codePage && result.codePage != kDefaultCodePage)
    err << "corvilen: the script's code page is "
        << QString::fromUtf8(codePageName(result.codePage)) << Qt::endl;
  // Stored under the output's name, and only for a complete import, for runExport() to look up
  // when that script is exported.
  rememberCodePage(output, result.codePage);
  return 0;
}

}  // namespace corvilen
