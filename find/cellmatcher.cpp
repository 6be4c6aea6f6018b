#include "cellmatcher.h"

#include "caseless.h"
#include "editline.h"

// Both widths: UTF-16 for the text as shown, UTF-8 for cells of ASCII.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <cstring>

namespace tabwick {

namespace {

// Room for the JIT's backtracking. QRegularExpression allows 512 KB, and an
// expression such as (a|b)*c runs out of it on a cell of some ten thousand
// characters; what is not used is only address space.
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMost = 8 * 1024 * 1024;

template <auto Free> struct Freeing
{
    template <typename T> void operator()(T *pointer) const { Free(pointer); }
};
template <typename T, auto Free> using Owned = std::unique_ptr<T, Freeing<Free>>;

using Code = std::shared_ptr<const pcre2_code_16>;
using AsciiCode = std::shared_ptr<const pcre2_code_8>;

PCRE2_SPTR16 subjectOf(QStringView text)
{
    // An empty view may have no address; PCRE2 wants one.
    return reinterpret_cast<PCRE2_SPTR16>(text.isEmpty() ? u"" : text.utf16());
}

struct Compiled
{
    Code code;
    QString error;
};

// The pattern compiled with QRegularExpression's options, or the error
// in its words and with its place, counted from 1.
Compiled compile(const QString &pattern, bool matchCase)
{
    const quint32 options = PCRE2_UTF | (matchCase ? 0 : PCRE2_CASELESS);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16 *code = pcre2_compile_16(
        subjectOf(pattern), PCRE2_SIZE(pattern.size()), options, &errorCode, &errorOffset, nullptr);
    if (code)
        return { Code(code, Freeing<pcre2_code_free_16>()), QString() };
    char16_t message[256];
    const int length = pcre2_get_error_message_16(
        errorCode, reinterpret_cast<PCRE2_UCHAR16 *>(message), std::size(message));
    return { nullptr,
        QStringLiteral("The regular expression is not valid: %1 at character %2")
            .arg(QStringView(message, std::max(length, 0)))
            .arg(qulonglong(errorOffset) + 1) };
}

// The pattern as the UTF-8 twin of compile()'s, for cells of ASCII: on
// those it matches exactly where that does. None when it cannot be had.
AsciiCode compileForAscii(const QString &pattern, bool matchCase)
{
    const QByteArray utf8 = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8 *code
        = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(utf8.constData()), PCRE2_SIZE(utf8.size()),
            PCRE2_UTF | (matchCase ? 0 : PCRE2_CASELESS), &errorCode, &errorOffset, nullptr);
    return code ? AsciiCode(code, Freeing<pcre2_code_free_8>()) : nullptr;
}

// Whether every byte is ASCII, which reads the same in either encoding: 8
// bytes at a time.
bool isAscii(QByteArrayView bytes)
{
    constexpr quint64 HighBits = 0x8080808080808080;
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    quint64 bits = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        bits |= word;
    }
    for (; at < end; ++at)
        bits |= uchar(*at);
    return (bits & HighBits) == 0;
}

// Appends the replacement for the match `found` of `text` as QString::replace()
// with an expression does: \1 to \99 stand for the expression's captures (two
// digits when there are that many), anything else for itself.
void appendReplacement(
    QString &result, QStringView with, QStringView text, const PCRE2_SIZE *found, int captures)
{
    for (qsizetype i = 0; i < with.size(); ++i) {
        const int digit = i + 1 < with.size() ? with[i + 1].digitValue() : -1;
        if (with[i] != u'\\' || digit <= 0 || digit > captures) {
            result.append(with[i]);
            continue;
        }
        int capture = digit;
        ++i;
        if (i + 1 < with.size()) {
            const int second = with[i + 1].digitValue();
            if (second >= 0 && capture * 10 + second <= captures) {
                capture = capture * 10 + second;
                ++i;
            }
        }
        const PCRE2_SIZE start = found[2 * capture];
        if (start != PCRE2_UNSET)
            result.append(text.sliced(qsizetype(start), qsizetype(found[2 * capture + 1] - start)));
    }
}

} // namespace

// The compiled expression and what one matcher needs to run it: on the
// text as shown, and, when it could be compiled so, on cells of ASCII as
// they are, which spares decoding them.
struct CellMatcher::Expression
{
    Code code;
    AsciiCode asciiCode;
    bool jit = false;
    bool crLfNewlines = false;
    int captures = 0;
    Owned<pcre2_match_data_16, pcre2_match_data_free_16> data;
    Owned<pcre2_match_context_16, pcre2_match_context_free_16> context;
    Owned<pcre2_jit_stack_16, pcre2_jit_stack_free_16> stack;
    Owned<pcre2_match_data_8, pcre2_match_data_free_8> asciiData;
    Owned<pcre2_match_context_8, pcre2_match_context_free_8> asciiContext;
    Owned<pcre2_jit_stack_8, pcre2_jit_stack_free_8> asciiStack;

    Expression(Code compiled, AsciiCode compiledForAscii, bool jitCompiled)
        : code(std::move(compiled))
        , asciiCode(std::move(compiledForAscii))
        , jit(jitCompiled)
        , data(pcre2_match_data_create_from_pattern_16(code.get(), nullptr))
        , context(pcre2_match_context_create_16(nullptr))
    {
        if (!data || !context)
            throw std::bad_alloc();
        if (asciiCode) {
            // Only whether it matches is asked there: one pair of places is room enough.
            asciiData.reset(pcre2_match_data_create_8(1, nullptr));
            asciiContext.reset(pcre2_match_context_create_8(nullptr));
            if (!asciiData || !asciiContext)
                throw std::bad_alloc();
        }
        quint32 captureCount = 0;
        pcre2_pattern_info_16(code.get(), PCRE2_INFO_CAPTURECOUNT, &captureCount);
        captures = int(captureCount);
        quint32 newline = 0;
        pcre2_pattern_info_16(code.get(), PCRE2_INFO_NEWLINE, &newline);
        crLfNewlines = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY
            || newline == PCRE2_NEWLINE_ANYCRLF;
        if (!jit)
            return;
        stack.reset(pcre2_jit_stack_create_16(JitStackStart, JitStackMost, nullptr));
        if (!stack)
            throw std::bad_alloc();
        pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
        if (!asciiCode)
            return;
        asciiStack.reset(pcre2_jit_stack_create_8(JitStackStart, JitStackMost, nullptr));
        if (!asciiStack)
            throw std::bad_alloc();
        pcre2_jit_stack_assign_8(asciiContext.get(), nullptr, asciiStack.get());
    }
};

CellMatcher::CellMatcher(const FindQuery &query, TextEncoding encoding, Engine engine)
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
    const bool matchCase = query.options.matchCase;
    // The expression as typed is checked first: anchoring it for a whole
    // cell would move the error's place, or balance a stray bracket.
    Compiled typed = compile(query.text, matchCase);
    if (!typed.code) {
        m_expressionError = std::move(typed.error);
        return;
    }
    const QString pattern = query.options.wholeCell
        ? QStringLiteral("\\A(?:") + query.text + QStringLiteral(")\\z")
        : query.text;
    Code code = query.options.wholeCell ? compile(pattern, matchCase).code : std::move(typed.code);
    if (!code) // only when memory runs out
        throw std::bad_alloc();
    AsciiCode asciiCode = compileForAscii(pattern, matchCase);
    // Without a JIT for this machine, or for this expression, PCRE2 interprets
    // it; the twin for ASCII is used only when both run alike.
    const bool jit = engine == Engine::Jit
        && pcre2_jit_compile_16(const_cast<pcre2_code_16 *>(code.get()), PCRE2_JIT_COMPLETE) == 0;
    if (asciiCode && jit
        && pcre2_jit_compile_8(const_cast<pcre2_code_8 *>(asciiCode.get()), PCRE2_JIT_COMPLETE)
            != 0)
        asciiCode = nullptr;
    m_expression = std::make_unique<Expression>(std::move(code), std::move(asciiCode), jit);
    m_kind = Kind::Expression;
    m_matchesEmpty = matchAt(QStringView(), 0, 0) == Outcome::Match;
}

CellMatcher::CellMatcher(const CellMatcher &other)
    : m_query(other.m_query)
    , m_encoding(other.m_encoding)
    , m_kind(other.m_kind)
    , m_finder(other.m_finder)
    , m_expressionError(other.m_expressionError)
    , m_matchesEmpty(other.m_matchesEmpty)
{
    if (other.m_expression)
        m_expression = std::make_unique<Expression>(
            other.m_expression->code, other.m_expression->asciiCode, other.m_expression->jit);
}

CellMatcher::~CellMatcher() = default;

CellMatcher::Outcome CellMatcher::matchAt(QStringView text, qsizetype offset, quint32 options) const
{
    const Expression &expression = *m_expression;
    // Decoded text is valid UTF-16: the check of every subject can go. The
    // JIT's own entry skips every check; it cannot anchor a match.
    const int result = expression.jit && !(options & PCRE2_ANCHORED)
        ? pcre2_jit_match_16(expression.code.get(), subjectOf(text), PCRE2_SIZE(text.size()),
            PCRE2_SIZE(offset), options, expression.data.get(), expression.context.get())
        : pcre2_match_16(expression.code.get(), subjectOf(text), PCRE2_SIZE(text.size()),
            PCRE2_SIZE(offset), options | PCRE2_NO_UTF_CHECK, expression.data.get(),
            expression.context.get());
    if (result >= 0)
        return Outcome::Match;
    // Any other failure is a limit of the engine's (backtracking, depth,
    // heap, JIT stack): it did not decide.
    return result == PCRE2_ERROR_NOMATCH ? Outcome::Miss : Outcome::TooComplex;
}

CellMatcher::Outcome CellMatcher::matchAscii(QByteArrayView cell) const
{
    const Expression &expression = *m_expression;
    const auto *subject = reinterpret_cast<PCRE2_SPTR8>(cell.isEmpty() ? "" : cell.data());
    const int result = expression.jit
        ? pcre2_jit_match_8(expression.asciiCode.get(), subject, PCRE2_SIZE(cell.size()), 0, 0,
            expression.asciiData.get(), expression.asciiContext.get())
        : pcre2_match_8(expression.asciiCode.get(), subject, PCRE2_SIZE(cell.size()), 0,
            PCRE2_NO_UTF_CHECK, expression.asciiData.get(), expression.asciiContext.get());
    if (result >= 0)
        return Outcome::Match;
    return result == PCRE2_ERROR_NOMATCH ? Outcome::Miss : Outcome::TooComplex;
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
    const Outcome outcome
        = m_expression->asciiCode && isAscii(cell) ? matchAscii(cell) : matchAt(shown(cell), 0, 0);
    switch (outcome) {
    case Outcome::Miss:
        return false;
    case Outcome::Match:
        return true;
    case Outcome::TooComplex:
        break;
    }
    ++m_tooComplexCells;
    return false;
}

std::optional<QString> CellMatcher::replacedText(QStringView text, const QString &replacement) const
{
    const Expression &expression = *m_expression;
    const PCRE2_SIZE *found = pcre2_get_ovector_pointer_16(expression.data.get());
    QString result;
    qsizetype copied = 0;
    qsizetype offset = 0;
    bool empty = false;
    for (;;) {
        Outcome outcome = Outcome::Miss;
        if (empty) {
            // After an empty match, as QRegularExpression's global match: a
            // longer one at the same place, else any from the next character.
            outcome = matchAt(text, offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
            if (outcome == Outcome::Miss) {
                ++offset;
                const bool crLf = expression.crLfNewlines && offset < text.size()
                    && text[offset - 1] == u'\r' && text[offset] == u'\n';
                if (crLf || (offset < text.size() && text[offset].isLowSurrogate()))
                    ++offset;
                if (offset > text.size())
                    break;
                outcome = matchAt(text, offset, 0);
            }
        } else {
            outcome = matchAt(text, offset, 0);
        }
        if (outcome == Outcome::TooComplex)
            return std::nullopt;
        if (outcome == Outcome::Miss)
            break;
        const qsizetype start = qsizetype(found[0]);
        const qsizetype end = qsizetype(found[1]);
        result.append(text.sliced(copied, start - copied));
        appendReplacement(result, replacement, text, found, expression.captures);
        copied = end;
        offset = end;
        empty = start == end;
    }
    result.append(text.sliced(copied));
    return result;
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
        const std::optional<QString> text = replacedText(shown(cell), replacement.text);
        if (!text) {
            ++m_tooComplexCells;
            return cell.toByteArray();
        }
        return cellTextFromEditLine(*text, m_encoding).bytes;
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
