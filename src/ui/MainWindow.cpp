/*
 * Builds the shared base window with the Qt dialogs in place and keeps the concrete TForm1 behind
 * a factory.
 */
#include "MainWindow.h"

#include "RecoveryKeeper.h"
#include "Unit1.h"

namespace corvilen {

const QString MainWindow::OpenDialog1Filter = "SSA (*.ssa);;All (*.*)";
const QString MainWindow::SaveDialog1Filter = "SSA-Script (*.ssa)";

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), dialogs_(std::make_unique<QtDialogs>()) {}

// Defined here because destroying recovery_ needs the complete RecoveryKeeper.
MainWindow::~MainWindow() = default;

std::unique_ptr<MainWindow> makeMainWindow(QWidget* parent) {
  return std::make_unique<TForm1>(parent);
}

}  // namespace corvilen
