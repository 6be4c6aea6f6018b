/*
 * Holds the shared pointer to the column-count dialog, initially null.
 */
#include "unit2.h"

namespace Unit2 {
TForm2 *Form2 = nullptr;
}
