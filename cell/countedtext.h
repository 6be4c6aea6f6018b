#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

namespace tabwick {

// How a count's digits are written: "1,287", a comma between thousands
// whatever the desktop's language, or "1287".
enum class Digits { Grouped, Plain };

// "1 cell", "1,287 cells": the count and the noun in the number it takes.
inline QString counted(qint64 n, QStringView one, QStringView many, Digits digits = Digits::Grouped)
{
    const QString number
        = digits == Digits::Grouped ? QLocale(QLocale::English).toString(n) : QString::number(n);
    return number + u' ' + (n == 1 ? one : many).toString();
}

} // namespace tabwick
