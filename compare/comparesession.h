#pragma once

#include "cellposition.h"
#include "celltable.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include <optional>
#include <span>

namespace tabwick {

class DifferenceListModel;
class TableHistory;

// Compare With: the history's table against another units file. The list
// holds the differences; takes are steps of the history, after which the
// table is compared again; each tells its outcome as the status line's text.
class CompareSession : public QObject
{
    Q_OBJECT

public:
    explicit CompareSession(TableHistory &history, QObject *parent = nullptr);
    ~CompareSession() override;

    DifferenceListModel &differenceList() { return *m_differenceList; }
    const QString &status() const { return m_status; }
    // The other file, as last read.
    const QString &otherPath() const { return m_otherPath; }
    const CellTable &otherTable() const { return m_other; }

    // Reads `path` as Open reads a file (FileError, Refusal on failure, with
    // everything as it was) and compares the table with it.
    void compareWith(const QString &path);
    // Reads the other file again and compares.
    void compareAgain();
    // Compares the table as it is now with the other file as last read.
    void compare();

    // Takes the given lines (or every line) across as one step, then
    // compares again. Returns why nothing was taken, for a message box.
    QString takeTheirs(std::span<const int> lines);
    QString takeAll();

    // The table's rows or columns moved: the lines would name other cells.
    void forget();
    void forgetOnMovesOf(const QAbstractItemModel &table);

    // The cell here a line names, if it has one.
    std::optional<CellPosition> cellOf(int line) const;

Q_SIGNALS:
    void statusChanged(const QString &status);

private:
    void showStatus(const QString &status);
    QString comparedStatus() const;

    TableHistory &m_history;
    CellTable m_other;
    QString m_otherPath;
    DifferenceListModel *m_differenceList;
    QString m_status;
};

} // namespace tabwick
