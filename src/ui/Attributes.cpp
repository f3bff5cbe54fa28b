// The position radio buttons and the colour, size, emphasis and font combo boxes.
#include "Unit1.h"

using namespace corvilen;

void TForm1::RadioButton1Click() {}

void TForm1::ComboBox1Click() {}

