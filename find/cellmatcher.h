#pragma once

#include "bytefinder.h"
#include "textcodec.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace tabwick {

// How the Find and Replace window matches cells; off, each option gives the
// search box's loosest reading.
struct FindOptions
{
    bool wholeCell = false;
    bool matchCase = false;
    bool regularExpression = false;
    bool thisColumnOnly = false;
    // Under a filter: only the rows the grid shows.
    bool shownRowsOnly = false;
    friend bool operator==(const FindOptions &, const FindOptions &) = default;
};

struct FindQuery
{
    QString text;
    FindOptions options;
    friend bool operator==(const FindQuery &, const FindQuery &) = default;

    // What the search box looks for: whole cells, A-Z read as a-z.
    static FindQuery searchBox(const QString &text)
    {
        FindQuery query { text, {} };
        query.options.wholeCell = true;
        return query;
    }
};

// Whether one cell matches a query, and what it reads as with its matches
// replaced. Plain text is matched as bytes in the document's encoding, so it
// never decodes a cell; a regular expression runs on the text as shown.
// A copy compiles its own expression and has its own buffer, so each
// thread can have one.
class CellMatcher
{
public:
    CellMatcher(const FindQuery &query, TextEncoding encoding);
    CellMatcher(const CellMatcher &other)
        : CellMatcher(other.m_query, other.m_encoding)
    {
    }
    CellMatcher &operator=(const CellMatcher &) = delete;

    // An empty text, text the encoding cannot hold and a bad expression
    // match no cell.
    bool findsNothing() const { return m_kind == Kind::Nothing; }
    // What is wrong with the expression, for the user; empty when nothing is.
    const QString &expressionError() const { return m_expressionError; }

    // False only when no cell that lies inside `bytes` can match (a row's
    // line, or the lines of several rows): their cells then need no look.
    bool mayMatchIn(QByteArrayView bytes) const;
    // Whether mayMatchIn() ever says false: plain text does, an expression
    // runs on each cell by itself.
    bool filtersBytes() const { return m_kind == Kind::Bytes; }
    bool matches(QByteArrayView cell) const;
    // Whether an empty cell matches, which only an expression can.
    bool matchesEmptyCell() const { return m_matchesEmpty; }

    // The replacement as replaced() takes it: without line breaks, as text
    // for an expression (whose \1 names a capture) and as bytes for plain
    // text; or the first character the encoding cannot hold.
    struct Replacement
    {
        QString text;
        QByteArray bytes;
        std::optional<char32_t> unencodable;
    };
    Replacement prepareReplacement(QStringView text) const;
    // The cell with every match replaced; the cell itself when none is.
    QByteArray replaced(QByteArrayView cell, const Replacement &replacement) const;

private:
    enum class Kind { Nothing, Bytes, Expression };

    // The cell's text as shown, in a buffer reused from cell to cell.
    QStringView shown(QByteArrayView cell) const
    {
        decodeInto(cell, m_encoding, m_shown);
        return m_shown;
    }

    FindQuery m_query;
    TextEncoding m_encoding;
    Kind m_kind = Kind::Nothing;
    ByteFinder m_finder;
    QRegularExpression m_expression;
    QString m_expressionError;
    bool m_matchesEmpty = false;
    mutable QString m_shown;
};

} // namespace tabwick
