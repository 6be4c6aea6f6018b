#include "columnexpression.h"

#include "cellnumber.h"
#include "celltable.h"
#include "numbertext.h"
#include "typedcell.h"
#include "workprogress.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJSEngine>
#include <QScopeGuard>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tabwick {

namespace {

constexpr std::chrono::milliseconds ProgressInterval(20);
constexpr size_t RowsBetweenChecks = 1024;

// Words a field name cannot take as a variable: JavaScript's reserved words,
// the names strict code cannot bind or should not hide, and the expressions'
// own functions and helpers, which a variable of that name would hide.
const QStringList &unbindableNames()
{
    static const QStringList names = {
        // Reserved words and literals of strict JavaScript.
        u"await"_s,
        u"break"_s,
        u"case"_s,
        u"catch"_s,
        u"class"_s,
        u"const"_s,
        u"continue"_s,
        u"debugger"_s,
        u"default"_s,
        u"delete"_s,
        u"do"_s,
        u"else"_s,
        u"enum"_s,
        u"export"_s,
        u"extends"_s,
        u"false"_s,
        u"finally"_s,
        u"for"_s,
        u"function"_s,
        u"if"_s,
        u"implements"_s,
        u"import"_s,
        u"in"_s,
        u"instanceof"_s,
        u"interface"_s,
        u"let"_s,
        u"new"_s,
        u"null"_s,
        u"package"_s,
        u"private"_s,
        u"protected"_s,
        u"public"_s,
        u"return"_s,
        u"static"_s,
        u"super"_s,
        u"switch"_s,
        u"this"_s,
        u"throw"_s,
        u"true"_s,
        u"try"_s,
        u"typeof"_s,
        u"var"_s,
        u"void"_s,
        u"while"_s,
        u"with"_s,
        u"yield"_s,
        u"arguments"_s,
        u"eval"_s,
        u"undefined"_s,
        u"NaN"_s,
        u"Infinity"_s,
        u"Math"_s,
        u"Number"_s,
        u"String"_s,
        u"Symbol"_s,
        u"isNaN"_s,
        u"isFinite"_s,
        u"field"_s,
        u"round"_s,
        u"min"_s,
        u"max"_s,
        u"abs"_s,
        u"tabwickRow"_s,
        u"tabwickText"_s,
        u"tabwickCell"_s,
        u"tabwickResult"_s,
    };
    return names;
}

bool startsIdentifier(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

bool continuesIdentifier(QChar c)
{
    return startsIdentifier(c) || (c >= u'0' && c <= u'9');
}

// The names an expression uses, in the order they first appear: its
// identifiers outside quoted text, other than property names after a dot.
// A template literal's text counts as names: its ${} may hold some.
QStringList namesIn(QStringView expression)
{
    QStringList names;
    const qsizetype size = expression.size();
    for (qsizetype at = 0; at < size;) {
        const QChar c = expression[at];
        if (c == u'"' || c == u'\'') {
            for (++at; at < size && expression[at] != c; ++at) {
                if (expression[at] == u'\\')
                    ++at;
            }
            ++at;
        } else if (continuesIdentifier(c)) {
            const qsizetype begin = at;
            while (at < size && continuesIdentifier(expression[at]))
                ++at;
            qsizetype before = begin - 1;
            while (before >= 0 && expression[before].isSpace())
                --before;
            const bool property = before >= 0 && expression[before] == u'.';
            const QString name = expression.sliced(begin, at - begin).toString();
            if (startsIdentifier(c) && !property && !names.contains(name))
                names.append(name);
        } else {
            ++at;
        }
    }
    return names;
}

// A variable of the expression: a field name and the first column that has it.
struct Variable
{
    QString name;
    int column;
};

QJSValue cellValue(const CellTable &table, int column, int row)
{
    const QByteArrayView bytes = table.cell(column, row);
    if (const std::optional<double> number = numberIn(bytes))
        return QJSValue(*number);
    return QJSValue(bytesToText(bytes, table.encoding()));
}

// The expression's source: never any text of the file, whose field names
// reach it only as identifiers checked by isVariableName() and its cells
// only as the function's arguments.
QString functionSource(const std::vector<Variable> &variables, QStringView expression)
{
    QStringList parameters;
    QString conversions;
    for (const Variable &variable : variables) {
        parameters.append(variable.name);
        conversions += QStringLiteral("%1 = tabwickCell(%1); ").arg(variable.name);
    }
    // A text cell that JavaScript would read as a number ("", " 7", "0x1F")
    // is a String object that reads as NaN in arithmetic, as other texts do.
    // round() rounds halves away from zero on the decimal digits, so
    // round(1.005, 2) is 1.01, as a reader of the table expects; without
    // going through text, which costs tens of microseconds a row.
    return QStringLiteral(R"js((function (tabwickRow) {
"use strict";
const tabwickText = function (text) {
    const value = new String(text);
    value[Symbol.toPrimitive] = function (hint) { return hint === "number" ? NaN : text; };
    return value;
};
const tabwickCell = function (value) {
    return typeof value === "string" && !isNaN(value) ? tabwickText(value) : value;
};
const tabwickResult = function (value) {
    return value instanceof String ? String(value) : value;
};
const field = function (name) { return tabwickCell(tabwickRow.value(String(name))); };
const round = function (x, digits) {
    const value = Number(x);
    const places = digits === undefined ? 0 : Math.trunc(Number(digits));
    if (isNaN(places))
        return NaN;
    const size = Math.abs(value);
    const scale = 10 ** Math.abs(places);
    if (!isFinite(scale))
        return places > 0 ? value : value * 0;
    const scaled = places >= 0 ? size * scale : size / scale;
    if (!isFinite(scaled) || scaled >= 2 ** 52)
        return value;
    const whole = Math.floor(scaled);
    // The half between two results, as a number of the table: 1.005 is
    // the half of 1.00 and 1.01 even where 1.005 * 100 is 100.49999.
    const half = places >= 0 ? (whole + 0.5) / scale : (whole + 0.5) * scale;
    const away = scaled - whole >= 0.5 || half === size ? whole + 1 : whole;
    const rounded = places >= 0 ? away / scale : away * scale;
    return value < 0 ? -rounded : rounded;
};
const min = Math.min, max = Math.max, abs = Math.abs;
return function (%1) { %2return tabwickResult((
%3
)); };
}))js")
        .arg(parameters.join(QStringLiteral(", ")), conversions, expression);
}

// field("name") for the row being computed; notes which columns it read.
class RowFields : public QObject
{
    Q_OBJECT

public:
    RowFields(const CellTable &table, QHash<QString, int> columns)
        : m_table(table)
        , m_columns(std::move(columns))
    {
    }

    void startRow(int row)
    {
        m_row = row;
        m_read.clear();
    }
    const std::vector<int> &columnsRead() const { return m_read; }

    Q_INVOKABLE QJSValue value(const QString &name)
    {
        const auto found = m_columns.constFind(name);
        if (found == m_columns.cend()) {
            qjsEngine(this)->throwError(
                QJSValue::ReferenceError, QStringLiteral("no field is named \"%1\"").arg(name));
            return {};
        }
        m_read.push_back(*found);
        return cellValue(m_table, *found, m_row);
    }

private:
    const CellTable &m_table;
    const QHash<QString, int> m_columns;
    int m_row = 0;
    std::vector<int> m_read;
};

// Lets the thread that waits stop the engine that runs, wherever it is.
class Interruption
{
public:
    void attach(QJSEngine *engine)
    {
        const std::lock_guard lock(m_mutex);
        m_engine = engine;
        if (m_engine && m_stopped)
            m_engine->setInterrupted(true);
    }
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (m_engine)
            m_engine->setInterrupted(true);
    }
    bool stopped()
    {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    QJSEngine *m_engine = nullptr;
    bool m_stopped = false;
};

QString withLines(const QString &text)
{
    return QString(text).replace(u'\n', u'\r');
}

// One run of an expression over the rows, on the thread that calls run().
class ColumnRun
{
public:
    ColumnRun(const CellTable &table, int column, std::span<const int> rows)
        : m_table(table)
        , m_column(column)
        , m_rows(rows)
    {
    }

    ColumnResults run(QStringView expression, Interruption &interruption, std::atomic<qint64> &done)
    {
        QHash<QString, int> columns;
        for (int column = m_table.columnCount() - 1; column >= 0; --column)
            columns.insert(bytesToText(m_table.cell(column, 0), m_table.encoding()), column);
        for (const QString &name : namesIn(expression)) {
            const auto found = columns.constFind(name);
            if (found != columns.cend() && isVariableName(name))
                m_variables.push_back({ name, *found });
        }

        QJSEngine engine;
        interruption.attach(&engine);
        const auto detach = qScopeGuard([&] { interruption.attach(nullptr); });
        RowFields fields(m_table, std::move(columns));
        QJSEngine::setObjectOwnership(&fields, QJSEngine::CppOwnership);
        const QJSValue make = engine.evaluate(functionSource(m_variables, expression));
        if (make.isError()) {
            return interruption.stopped()
                ? stopped()
                : failed(QStringLiteral("The expression cannot be read:\r%1")
                             .arg(withLines(make.toString())));
        }
        const QJSValue function = make.call({ engine.newQObject(&fields) });

        ColumnResults results;
        results.cells.reserve(int(m_rows.size()), qsizetype(m_rows.size()) * 4);
        QJSValueList arguments(qsizetype(m_variables.size()));
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (i % RowsBetweenChecks == 0) {
                done.store(qint64(i), std::memory_order_relaxed);
                if (interruption.stopped())
                    return stopped();
            }
            const int row = m_rows[i];
            fields.startRow(row);
            for (size_t k = 0; k < m_variables.size(); ++k)
                arguments[qsizetype(k)] = cellValue(m_table, m_variables[k].column, row);
            const QJSValue value = function.call(arguments);
            if (value.isError()) {
                if (interruption.stopped())
                    return stopped();
                return failed(QStringLiteral("The expression fails for %1:\r%2")
                                  .arg(target(row), withLines(value.toString())));
            }
            if (std::optional<QString> error = write(value, row, results.cells, fields))
                return failed(*error);
        }
        return results;
    }

private:
    QString target(int row) const { return cellName(m_table, { m_column, row }); }

    static ColumnResults failed(const QString &error)
    {
        return { ColumnResults::Status::Failed, error, {} };
    }
    static ColumnResults stopped() { return { ColumnResults::Status::Stopped, {}, {} }; }

    // Adds the row's new bytes, or tells why the value cannot be written.
    std::optional<QString> write(
        const QJSValue &value, int row, CellChanges &cells, const RowFields &fields) const
    {
        const CellPosition cell { m_column, row };
        if (value.isBool()) {
            cells.add(cell, value.toBool() ? "1" : "0");
            return std::nullopt;
        }
        if (value.isNumber()) {
            const double number = value.toNumber();
            char text[NumberTextSize];
            if (const qsizetype size = writeNumberText(number, text); size >= 0) {
                cells.add(cell, QByteArrayView(text, size));
                return std::nullopt;
            }
            if (!std::isnan(number)) {
                return QStringLiteral("The expression gives an infinite number for %1 "
                                      "(a division by zero?).")
                    .arg(target(row));
            }
            return notANumber(row, fields.columnsRead());
        }
        if (value.isString()) {
            const EncodedText text = textToBytes(value.toString(), m_table.encoding());
            if (text.unencodable) {
                const char32_t character = *text.unencodable;
                return QStringLiteral("The text the expression gives for %1 holds the character "
                                      "%2 (U+%3), which this file's encoding, %4, cannot store.")
                    .arg(target(row), QString::fromUcs4(&character, 1),
                        QString::number(uint(character), 16).toUpper().rightJustified(4, u'0'),
                        encodingName(m_table.encoding()));
            }
            cells.add(cell, text.bytes);
            return std::nullopt;
        }
        return QStringLiteral("The expression gives neither a number nor a text for %1 (%2).")
            .arg(target(row), value.toString());
    }

    // Why a row's value is no number: the first cell the expression read
    // there that holds no number, by its variables and then field().
    QString notANumber(int row, const std::vector<int> &fieldColumns) const
    {
        std::vector<int> read;
        for (const Variable &variable : m_variables)
            read.push_back(variable.column);
        read.insert(read.end(), fieldColumns.begin(), fieldColumns.end());
        for (const int column : read) {
            const QByteArrayView bytes = m_table.cell(column, row);
            if (!numberIn(bytes)) {
                return QStringLiteral("The expression needs a number from %1, which holds "
                                      "\"%2\".")
                    .arg(
                        cellName(m_table, { column, row }), previewText(bytes, m_table.encoding()));
            }
        }
        return QStringLiteral("The expression gives no number (NaN) for %1.").arg(target(row));
    }

    const CellTable &m_table;
    const int m_column;
    const std::span<const int> m_rows;
    std::vector<Variable> m_variables;
};

} // namespace

bool isVariableName(QStringView name)
{
    if (name.isEmpty() || !startsIdentifier(name.front()))
        return false;
    for (const QChar c : name) {
        if (!continuesIdentifier(c))
            return false;
    }
    return !unbindableNames().contains(name);
}

ColumnResults evaluateColumn(const CellTable &table, int column, std::span<const int> rows,
    QStringView expression, const RunLimits &limits)
{
    if (expression.trimmed().isEmpty())
        return { ColumnResults::Status::Failed, QStringLiteral("Type an expression."), {} };
    Interruption interruption;
    std::atomic<qint64> done = 0;
    ColumnResults results;
    // A thread of its own, so that the engine can be stopped in the middle
    // of a row while this one goes on answering.
    const std::unique_ptr<QThread> worker(QThread::create(
        [&] { results = ColumnRun(table, column, rows).run(expression, interruption, done); }));
    worker->start();
    const QDeadlineTimer timeLimit = limits.timeLimit ? QDeadlineTimer(*limits.timeLimit)
                                                      : QDeadlineTimer(QDeadlineTimer::Forever);
    bool timedOut = false;
    if (!limits.progress && !limits.timeLimit)
        worker->wait();
    while (!worker->wait(QDeadlineTimer(ProgressInterval))) {
        if (interruption.stopped())
            continue;
        if (timeLimit.hasExpired()) {
            timedOut = true;
            interruption.stop();
        } else if (limits.progress
            && !limits.progress->keepGoing(
                done.load(std::memory_order_relaxed), qint64(rows.size()))) {
            interruption.stop();
        }
    }
    if (timedOut && results.status == ColumnResults::Status::Stopped)
        results.status = ColumnResults::Status::TimedOut;
    return results;
}

} // namespace tabwick

#include "columnexpression.moc"
