#pragma once

#include <QByteArrayView>

namespace tabwick {

// A piece of a keyword cell: an entry `{NAME;...}` with no brace inside, or
// a run of text that is not one (text outside braces, a `{` without its `}`,
// a `}` without its `{`). Offsets count bytes from the cell's start.
struct EntryPiece
{
    qsizetype start = 0;
    qsizetype length = 0;
    // The name's length, up to the entry's first ';' or its '}'; -1 for
    // text that is not an entry.
    qsizetype nameLength = -1;

    bool isEntry() const { return nameLength >= 0; }
    // The name's bytes, right after the entry's '{'.
    QByteArrayView nameIn(QByteArrayView cell) const { return cell.sliced(start + 1, nameLength); }
};

// Calls visit(piece) for each piece of `cell`, left to right; an empty cell
// has none. Each byte is looked at no more than twice.
template <typename Visit> void forEachEntryPiece(QByteArrayView cell, Visit visit)
{
    const char *const begin = cell.data();
    const char *const end = begin + cell.size();
    const char *text = nullptr; // where the text that is not an entry began
    const auto endText = [&](const char *at) {
        if (text)
            visit(EntryPiece { text - begin, at - text, -1 });
        text = nullptr;
    };
    for (const char *at = begin; at < end;) {
        if (*at == '{') {
            const char *semicolon = nullptr;
            const char *close = at + 1;
            for (; close < end && *close != '{' && *close != '}'; ++close) {
                if (*close == ';' && !semicolon)
                    semicolon = close;
            }
            if (close < end && *close == '}') {
                endText(at);
                visit(EntryPiece {
                    at - begin, close + 1 - at, (semicolon ? semicolon : close) - at - 1 });
                at = close + 1;
                continue;
            }
        }
        if (!text)
            text = at;
        ++at;
    }
    endText(end);
}

} // namespace tabwick
