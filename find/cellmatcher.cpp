#include "cellmatcher.h"

#include "caseless.h"
#include "editline.h"

namespace tabwick {

CellMatcher::CellMatcher(const FindQuery &query, TextEncoding encoding)
    : m_query(query)
    , m_encoding(encoding)
{
    if (query.text.isEmpty())
        return;
    if (!query.options.regularExpression) {
        EncodedText bytes = textToBytes(query.text, encoding);
        if (bytes.unencodable)
            return;
        m_finder = ByteFinder(std::move(bytes.bytes), query.options.matchCase);
        m_kind = Kind::Bytes;
        return;
    }
    const QRegularExpression::PatternOptions options = query.options.matchCase
        ? QRegularExpression::NoPatternOption
        : QRegularExpression::CaseInsensitiveOption;
    // The expression as typed is checked first: anchoring it for a whole
    // cell would move the error's place, or balance a stray bracket.
    const QRegularExpression typed(query.text, options);
    if (!typed.isValid()) {
        m_expressionError
            = QStringLiteral("The regular expression is not valid: %1 at character %2")
                  .arg(typed.errorString())
                  .arg(typed.patternErrorOffset() + 1);
        return;
    }
    m_expression = query.options.wholeCell
        ? QRegularExpression(QRegularExpression::anchoredPattern(query.text), options)
        : typed;
    m_expression.optimize();
    m_kind = Kind::Expression;
    m_matchesEmpty = m_expression.match(QStringView()).hasMatch();
}

bool CellMatcher::mayMatchIn(QByteArrayView bytes) const
{
    switch (m_kind) {
    case Kind::Nothing:
        return false;
    case Kind::Bytes:
        // Bytes without the text hold no cell that holds it.
        return m_finder.isIn(bytes);
    case Kind::Expression:
        break;
    }
    return true;
}

bool CellMatcher::matches(QByteArrayView cell) const
{
    switch (m_kind) {
    case Kind::Nothing:
        return false;
    case Kind::Bytes: {
        const QByteArrayView text = m_finder.needle();
        if (!m_query.options.wholeCell)
            return m_finder.isIn(cell);
        if (cell.size() != text.size())
            return false;
        return m_query.options.matchCase ? cell == text : sameTextIgnoringCase(cell, text);
    }
    case Kind::Expression:
        break;
    }
    // Decoded text is valid UTF-16: the check of every subject can go.
    return m_expression
        .match(shown(cell), 0, QRegularExpression::NormalMatch,
            QRegularExpression::DontCheckSubjectStringMatchOption)
        .hasMatch();
}

CellMatcher::Replacement CellMatcher::prepareReplacement(QStringView text) const
{
    Replacement prepared;
    prepared.text = text.toString();
    prepared.text.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
    EncodedText bytes = textToBytes(prepared.text, m_encoding);
    prepared.bytes = std::move(bytes.bytes);
    prepared.unencodable = bytes.unencodable;
    return prepared;
}

QByteArray CellMatcher::replaced(QByteArrayView cell, const Replacement &replacement) const
{
    switch (m_kind) {
    case Kind::Nothing:
        return cell.toByteArray();
    case Kind::Bytes:
        break;
    case Kind::Expression: {
        // Captures copy text of the cell itself, which always maps back to its bytes.
        QString text = shown(cell).toString();
        text.replace(m_expression, replacement.text);
        return cellTextFromEditLine(text, m_encoding).bytes;
    }
    }
    const QByteArray &with = replacement.bytes;
    if (m_query.options.wholeCell)
        return matches(cell) ? with : cell.toByteArray();
    QByteArray result;
    qsizetype done = 0;
    const qsizetype length = m_finder.needle().size();
    for (qsizetype at = m_finder.indexIn(cell); at >= 0; at = m_finder.indexIn(cell, done)) {
        result.append(cell.sliced(done, at - done));
        result.append(with);
        done = at + length;
    }
    if (done == 0)
        return cell.toByteArray();
    result.append(cell.sliced(done));
    return result;
}

} // namespace tabwick
