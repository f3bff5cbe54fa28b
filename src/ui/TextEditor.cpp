// Text transfer from the editor into the event line, and tag highlighting.
#include "Unit1.h"

using namespace corvilen;

void TForm1::RichEdit1KeyUp() {}

void TForm1::Button5Click() {}

void TForm1::Refresh1Click() {}

