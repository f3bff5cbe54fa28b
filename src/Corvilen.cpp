// The main block: the command line, then the application, the main window,
// the About window (hidden) and the event loop.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "AppSettings.h"
#include "CommandLine.h"
#include "OpenFromCommandLine.h"
#include "ProductInfo.h"
#include "SessionEnd.h"
#include "Subcommands.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

// The last line of defence: an error that escaped every handler is shown in
// the standard error box and the program goes on.
class Application : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      QMessageBox::critical(activeWindow(), applicationName(),
                            QString::fromLocal8Bit(error.what()));
    } catch (...) {
      QMessageBox::critical(activeWindow(), applicationName(), "An unexpected error occurred.");
    }
    return false;
  }
};

void nameTheProgram() {
  QCoreApplication::setApplicationName("Corvilen");
  QCoreApplication::setApplicationVersion(corvilen::product::kVersion);
}

}  // namespace

int main(int argc, char* argv[]) {
  using corvilen::CommandLineRequest;
  CommandLineRequest request;
  {
    // Help, version, export and import need no display; the window's application
    // is made only when the window is wanted.
    QCoreApplication core(argc, argv);
    nameTheProgram();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A damaged settings file the command moved aside is named after its
    // own output, once.
    const auto said = [&err](int code) {
      if (const QString notice = corvilen::takeDamagedSettingsNotice(); !notice.isEmpty())
        err << notice << Qt::endl;
      return code;
    };
    // check (with --spelling LANG, the misspellings too), shift, sync and fps.
    if (const std::optional<int> code =
            corvilen::runSubcommand(QCoreApplication::arguments(), out, err))
      return said(*code);
    request = corvilen::parseCommandLine(QCoreApplication::arguments(), out, err);
    if (request.kind == CommandLineRequest::Kind::Exit) return request.exitCode;
    if (request.kind == CommandLineRequest::Kind::Export)
      return said(corvilen::runExport(request.input, request.output, err, request.exportOptions));
    if (request.kind == CommandLineRequest::Kind::Import)
      return said(corvilen::runImport(request.input, request.output, request.importOptions, err));
  }

  Application application(argc, argv);
  nameTheProgram();
  // The window was designed for the classic desktop look; the "Windows"
  // style is the closest Qt has and ships with every Qt.
  Application::setStyle("Windows");

  TForm1 Form1;
  TForm2 Form2(&Form1);
  Form1.setAboutWindow(&Form2);
  corvilen::watchSessionEnd(Form1);
  Form1.show();

  if (!request.file.isEmpty())
    corvilen::openFromCommandLine(Form1, request.file);
  else
    // Asked once the window is on the screen, so that the list has a parent
    // to stand over.
    QMetaObject::invokeMethod(
        &Form1, [&Form1] { Form1.offerRecoveredCopies(); }, Qt::QueuedConnection);

  return Application::exec();
}
