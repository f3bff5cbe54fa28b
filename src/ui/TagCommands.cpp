// The inline tag examples of the Insert menu and the editor's context menu.
#include "Unit1.h"

using namespace corvilen;

void TForm1::Withe1Click() {}

void TForm1::Black1Click() {}

void TForm1::Red1Click() {}

void TForm1::Green1Click() {}

void TForm1::Blue1Click() {}

void TForm1::Gra1Click() {}

void TForm1::Yellow1Click() {}

void TForm1::Fondsize1Click() {}

void TForm1::Karaoke1Click() {}

void TForm1::Italics1Click() {}

void TForm1::Bold1Click() {}

