#pragma once

#include "bytefinder.h"
#include "textcodec.h"

#include <QByteArray>
#include <QString>

#include <memory>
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
// never decodes a cell; a regular expression runs on the text as shown, in
// PCRE2 with the options QRegularExpression gives it (UTF, Unicode case
// folding unless Match case is on). A copy shares the compiled expression
// and has its own buffers, so each thread can have one.
class CellMatcher
{
public:
    // How an expression runs: compiled to machine code first, which pays
    // off after some hundreds of cells, or read as it goes.
    enum class Engine { Jit, Interpreter };

    CellMatcher(const FindQuery &query, TextEncoding encoding, Engine engine = Engine::Jit);
    CellMatcher(const CellMatcher &other);
    CellMatcher &operator=(const CellMatcher &) = delete;
    ~CellMatcher();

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
    // A cell on which the expression engine gives up (its limits on
    // backtracking and on its stack) is no match here, but is counted: such
    // a cell is neither a match nor a miss.
    bool matches(QByteArrayView cell) const;
    // The cells matches() and replaced() gave up on since this matcher was made.
    qint64 tooComplexCells() const { return m_tooComplexCells; }
    // Adds those of a copy that looked at other cells, on another thread.
    void countTooComplexCellsOf(const CellMatcher &copy) const
    {
        m_tooComplexCells += copy.m_tooComplexCells;
    }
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
    // The cell with every match replaced; the cell itself when none is, and
    // when the expression engine gives up on it (counted as by matches()).
    QByteArray replaced(QByteArrayView cell, const Replacement &replacement) const;

private:
    enum class Kind { Nothing, Bytes, Expression };
    struct Expression;
    enum class Outcome { Miss, Match, TooComplex };

    Outcome matchAt(QStringView text, qsizetype offset, quint32 options) const;
    Outcome matchAscii(QByteArrayView cell) const;
    // The text with every match replaced, or nothing when the engine gave up.
    std::optional<QString> replacedText(QStringView text, const QString &replacement) const;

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
    // Shared with the copies; its match data, JIT stack and context are each copy's own.
    std::unique_ptr<Expression> m_expression;
    QString m_expressionError;
    bool m_matchesEmpty = false;
    mutable QString m_shown;
    mutable qint64 m_tooComplexCells = 0;
};

} // namespace tabwick
