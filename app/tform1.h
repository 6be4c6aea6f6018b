#pragma once

#include "anchors.h"
#include "filedialog.h"
#include "promptedquestions.h"

#include <QDir>
#include <QWidget>

#include <memory>

namespace tabwick {
class ColumnCommands;
class CompareSession;
class CurrentCellPanels;
class DocumentSession;
class EditLineView;
class FilterCommands;
class FindCommands;
class GridCommands;
class PendingEdit;
class TableHistory;
}

class CheckEntriesDialog;
class ColumnsDialog;
class FilterRowsDialog;
class CompareDialog;
class FindReplaceDialog;

class QSessionManager;

namespace Ui {
class TForm1;
}

// The main window. Every command of the program is one of its handlers;
// each gathers the controls it needs and hands the work to its subsystem.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // FormCreate loads the reference files from `referenceFolder`.
    explicit TForm1(const QDir &referenceFolder = QDir::current(), QWidget *parent = nullptr);
    ~TForm1() override;

    Ui::TForm1 &ui() { return *m_ui; }
    tabwick::TableHistory &history() { return *m_history; }

    // Reads `path` as Open reads a chosen file, so that Revert reads it again; a failure
    // goes to the failure box as any command's does.
    void openFile(const QString &path);
    // Puts the keyboard focus in the search box with its text selected.
    void focusSearch();
    // Offers the work a crash left in a table that no file holds.
    void recoverBlankTable();
    // Asks for a field name and moves the current cell to that column in its row.
    void goToColumn();

    // Undo and redo of the table, in the grid's context menu.
    QAction *UndoAction = nullptr;
    QAction *RedoAction = nullptr;
    // The grid's clipboard and sort commands, in its context menu.
    QAction *CopyAction = nullptr;
    QAction *CopyRowAction = nullptr;
    QAction *PasteAction = nullptr;
    QAction *SortAscendingAction = nullptr;
    QAction *SortDescendingAction = nullptr;
    // Set Column for the current column, also in the grid's context menu.
    QAction *SetColumnAction = nullptr;

    // Find and Replace: its window, also in the grid's context menu, and F3
    // and Shift+F3, which repeat the last search of the window or the search box.
    QAction *FindReplaceAction = nullptr;
    void showFindReplace();
    void findNext();
    void findPrevious();
    FindReplaceDialog &findReplaceDialog();

    // Filter Rows: its window, also in the grid's context menu. A filter
    // is a view: New, Open and Revert end it.
    QAction *FilterRowsAction = nullptr;
    void showFilterRows();
    FilterRowsDialog &filterRowsDialog();
    tabwick::FilterCommands &filterCommands() { return *m_filterCommands; }

    // Check Entries: its window, made when first shown, also in the grid's context menu.
    QAction *CheckEntriesAction = nullptr;
    void showCheckEntries();
    CheckEntriesDialog *checkEntriesDialog() { return m_checkDialog; }

    // The columns shown: "Hide FIELD" and the Columns window, in the grid's context menu.
    QAction *HideColumnAction = nullptr;
    QAction *ColumnsAction = nullptr;
    ColumnsDialog *columnsDialog();
    // Compare With: asks for another units file and shows the Compare window
    // with its differences; also in the grid's context menu.
    QAction *CompareWithAction = nullptr;
    void compareWith();
    CompareDialog *compareDialog() { return m_compareDialog; }

    void Button_CClick(QObject *Sender);
    void Button_DClick(QObject *Sender);
    void Button_FClick(QObject *Sender);
    void Button_IClick(QObject *Sender);
    void Button_NClick(QObject *Sender);
    void Button_OClick(QObject *Sender);
    void Button_QClick(QObject *Sender);
    void Button_RClick(QObject *Sender);
    void Button_SClick(QObject *Sender);
    void csvKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void EditKeyPress(QObject *Sender, char &Key);
    void csvSelectCell(QObject *Sender, int aCol, int aRow, bool &CanSelect);
    void ElementsKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void ElemInsClick(QObject *Sender);
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void FormCreate(QObject *Sender);
    void FormResize(QObject *Sender);
    void searchKeyPress(QObject *Sender, char &Key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void wireEvents();
    void wireHistory();
    void showDocumentName(const QString &path);
    void wireGridCommands();
    void wireColumns();
    void fitWindowCaptions();
    void sessionEnding(QSessionManager &manager);
    void insertElement();
    bool writeEditLine();
    bool writePendingEdit();
    void editCurrentCell();
    void startTyping(const QString &text);
    void search();
    void wireFind();
    void wireFilter();
    void wireCheckEntries();
    void wireCompare();

    std::unique_ptr<Ui::TForm1> m_ui;
    tabwick::Anchors m_anchors;
    QDir m_referenceFolder;
    tabwick::PromptedQuestions m_questions;
    // New, Open, Revert, Save, closing and recovery; it owns the history.
    tabwick::DocumentSession *m_session;
    tabwick::TableHistory *m_history;
    std::unique_ptr<tabwick::EditLineView> m_editLine;
    std::unique_ptr<tabwick::PendingEdit> m_pendingEdit;
    std::unique_ptr<tabwick::CurrentCellPanels> m_cellPanels;
    tabwick::GridCommands *m_gridCommands = nullptr;
    tabwick::ColumnCommands *m_columnCommands = nullptr;
    tabwick::FindCommands *m_findCommands = nullptr;
    tabwick::FilterCommands *m_filterCommands = nullptr;
    CheckEntriesDialog *m_checkDialog = nullptr;
    // Remembers the file last compared with, which the dialog starts from.
    tabwick::FileDialog m_compareFile { tabwick::FileDialog::Open,
        QStringLiteral("Compare with file") };
    tabwick::CompareSession *m_compareSession = nullptr;
    CompareDialog *m_compareDialog = nullptr;

public:
    // The session's file dialogs; the open one names the file Revert reads.
    tabwick::FileDialog &OpenD;
    tabwick::FileDialog &SaveD;
};
