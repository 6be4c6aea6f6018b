#pragma once

class TForm2;

// Program-wide state of the column-count dialog's module.
namespace Unit2 {
extern TForm2 *Form2;
}
