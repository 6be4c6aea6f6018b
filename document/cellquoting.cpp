/*
 * Judges how the reader would split a cell's text, and wraps the text in double quotes where that
 * keeps it whole. quoteForReading() returns the verdict of cellQuoting(), so its caller can tell a
 * refusal.
 */
#include "cellquoting.h"

#include "csvblock.h"

namespace tabwick {

CellQuoting cellQuoting(QByteArrayView text)
{
    // Carried from block to block: nonzero while quoting is open.
    quint64 quoted = 0;
    bool commaOutside = false;
    bool commaInside = false;
    for (qsizetype pos = 0; pos < text.size(); pos += CsvBlock::Size) {
        const CsvBlock block(text.data() + pos, text.size() - pos);
        if (block.containsEither('\n', '\r'))
            return CellQuoting::LineBreak;
        if (block.bitsOf(26) != 0)
            return CellQuoting::EndOfData;
        const quint64 commas = block.bitsOf(',');
        quint64 outside = commas;
        dropQuotedCommas(outside, block.bitsOf('"'), quoted);
        commaOutside = commaOutside || outside != 0;
        commaInside = commaInside || (commas & ~outside) != 0;
    }
    if (quoted != 0)
        return CellQuoting::OddQuotes;
    // Quotes are paired from here on: "a,b" stays as it is, a,b is wrapped, and "a,b",c is
    // refused.
    if (!commaOutside)
        return CellQuoting::AsItIs;
    // The opening quote of a wrapping turns inside and outside round.
    return commaInside ? CellQuoting::CommasInAndOutOfQuotes : CellQuoting::Wrapped;
}

CellQuoting quoteForReading(QByteArray &text)
{
    const CellQuoting quoting = cellQuoting(text);
    if (quoting == CellQuoting::Wrapped) {
        text.prepend('"');
        text.append('"');
    }
    return quoting;
}

} // namespace tabwick
