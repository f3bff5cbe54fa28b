// The main block: the application, the main window, the About window (hidden)
// and the event loop.
#include <QApplication>
#include <QMessageBox>

#include "ProductInfo.h"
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

}  // namespace

int main(int argc, char* argv[]) {
  Application application(argc, argv);
  Application::setApplicationName("Corvilen");
  Application::setApplicationVersion(corvilen::product::kVersion);
  // The window was designed for the classic desktop look; the "Windows"
  // style is the closest Qt has and ships with every Qt.
  Application::setStyle("Windows");

  TForm1 Form1;
  TForm2 Form2(&Form1);
  Form1.setAboutWindow(&Form2);
  Form1.show();

  // A script named on the command line is opened as if chosen in Open.
  const QStringList arguments = Application::arguments();
  if (arguments.size() > 1) Form1.openScript(arguments.at(1));

  return Application::exec();
}
