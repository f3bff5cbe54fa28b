#include "Unit2.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
  setWindowTitle("About...");
}

void TForm2::WebAdresseClick() {}

void TForm2::Label1Click() {}
