// Speed, Y1 and Y2 of scroll texts and banners.
#include "Unit1.h"

using namespace corvilen;

bool TForm1::Edit1KeyPress(QChar) { return true; }

void TForm1::Edit1Exit() {}

void TForm1::Edit3Exit() {}

void TForm1::Edit4Exit() {}

void TForm1::UpDown15Click() {}

void TForm1::UpDown16Click() {}

void TForm1::UpDown17Click() {}

