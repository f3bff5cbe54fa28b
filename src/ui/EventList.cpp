// New, insert, delete and duplicate events, the right-click selection, and chaining an event to the one before it.
#include "Unit1.h"

using namespace corvilen;

void TForm1::Button2Click() {}

void TForm1::Insertevent1Click() {}

void TForm1::Button4Click() {}

void TForm1::DeleteEevent1Click() {}

void TForm1::Button3Click() {}

void TForm1::Duplicateevent1Click() {}

void TForm1::ListBox3MouseDown(Qt::MouseButton, QPoint) {}

void TForm1::Settimeasp1Click() {}

