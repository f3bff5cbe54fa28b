// Loading the current event into the editing controls.
#include "Unit1.h"

using namespace corvilen;

void TForm1::ListBox3Click() {}

void TForm1::RadioButton9Click() {}

