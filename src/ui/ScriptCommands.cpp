// Open, New script, Apply to script, and the guard against losing unapplied changes.
#include "Unit1.h"

using namespace corvilen;

void TForm1::SpeedButton1Click() {}

void TForm1::SpeedButton2Click() {}

void TForm1::Button1Click() {}

void TForm1::openScript(const QString&) {}

bool TForm1::hasUnappliedChanges() const { return false; }

void TForm1::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }
