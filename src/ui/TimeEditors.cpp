// The start and end time digits.
#include "Unit1.h"

using namespace corvilen;

void TForm1::UpDown1Click() {}

void TForm1::UpDown8Click() {}

