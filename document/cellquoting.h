#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tabwick {

// How a cell's text is written so that reading its row gives it back as one
// cell, by the reader's own rules (a comma ends a cell unless a double quote
// has opened quoting; quotes stay in the text; a line feed ends the row, a
// carriage return is dropped and byte 26 ends the data).
enum class CellQuoting : quint8 {
    AsItIs,
    // A comma stands outside quotes: wrapped in double quotes, every comma
    // lies inside them, as in the cell "Light, fast interceptor".
    Wrapped,
    // Refused: no writing of the text reads back as it.
    LineBreak,
    EndOfData, // byte 26
    OddQuotes, // quoting would stay open over the cells after it
    CommasInAndOutOfQuotes, // wrapping would put the inside ones outside
};

constexpr bool isRefused(CellQuoting quoting)
{
    return quoting > CellQuoting::Wrapped;
}

// Decides for any text, in one scan of its bytes.
CellQuoting cellQuoting(QByteArrayView text);

// Makes `text` the bytes that read back as it, wrapping it in double quotes
// when it must be; a refused text is left as it was. Every command that
// writes a cell for the user goes through here.
CellQuoting quoteForReading(QByteArray &text);

} // namespace tabwick
