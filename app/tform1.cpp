#include "tform1.h"

#include "ui_tform1.h"

#include "captionfit.h"
#include "cellhelp.h"
#include "checkentriesdialog.h"
#include "typedcell.h"
#include "clipboardcells.h"
#include "columnjump.h"
#include "columnkeywords.h"
#include "documentfile.h"
#include "documentstatus.h"
#include "editline.h"
#include "elementpicker.h"
#include "entrychecksession.h"
#include "failures.h"
#include "fileerror.h"
#include "findreplacedialog.h"
#include "findsession.h"
#include "gotocolumnbox.h"
#include "journal.h"
#include "keyevents.h"
#include "matchlistmodel.h"
#include "prompter.h"
#include "rowcommands.h"
#include "search.h"
#include "shortcuts.h"
#include "sortrows.h"
#include "tablehistory.h"
#include "textcodec.h"
#include "tform2.h"
#include "unit1.h"
#include "unit2.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>

#include <variant>

using namespace tabwick;

namespace {

constexpr QSize DesignClientSize(920, 600);

JournalDocument blankDocument(int columns)
{
    return { QString(), 0, 0, 0, columns };
}

JournalDocument fileDocument(const QString &path, const FileVersion &version)
{
    const FileStamp stamp = version.stamp.value_or(FileStamp {});
    return { QFileInfo(path).absoluteFilePath(), stamp.size, stamp.modifiedNanoseconds,
        version.checksum, 0 };
}

// Every event reaches its handler through here: not after the program has
// begun to end (the reference lists are gone then), and never letting an
// exception into the event loop.
template <typename Handler> auto handled(Handler handler)
{
    return [handler](auto &&...args) {
        if (Unit1::terminationRequested())
            return;
        runHandler([&] { handler(args...); });
    };
}

} // namespace

TForm1::TForm1(const QDir &referenceFolder, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TForm1>())
    // The controls must exist before the anchors take their designed places.
    , m_anchors((m_ui->setupUi(this), *this), DesignClientSize)
    , m_referenceFolder(referenceFolder)
    , m_history(new TableHistory(*m_ui->csv, TableHistory::DefaultByteBudget, this))
    , m_journal(new JournalWriter(*m_history, JournalWriter::defaultFolder(), this))
{
    Unit1::Form1 = this;
    // The window keeps its design layout at the minimum size and grows from it.
    resize(DesignClientSize);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    fitWindowCaptions();
    wireEvents();
    wireHistory();
    wireGridCommands();
    wireFind();
    wireCheckEntries();
    wireShortcuts();
    m_ui->Button_O->setFocus();
    FormCreate(this);
    m_journal->setDocument(blankDocument(m_ui->csv->columnCount()));
}

TForm1::~TForm1() = default;

void TForm1::fitWindowCaptions()
{
    // The drop-down's label shows each keyword's caption in turn: one size
    // fits them all, so it does not change from column to column.
    QStringList dropDownCaptions { NoKeywordCaption.toString() };
    for (const ColumnKeyword &keyword : columnKeywords())
        dropDownCaptions.append(keyword.caption.toString());
    fitCaptions(*m_ui->Label5, dropDownCaptions);
    for (QPushButton *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        fitCaptions(*button, { button->text() });
    // The status panels hold values, not captions.
    for (QLabel *label : findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label != m_ui->Label5)
            fitCaptions(*label, { label->text() });
    }
}

void TForm1::wireEvents()
{
    Ui::TForm1 &ui = *m_ui;
    const auto onClick = [this](QPushButton *button, void (TForm1::*handler)(QObject *)) {
        connect(button, &QPushButton::clicked, this,
            handled([this, button, handler](auto &&...) { (this->*handler)(button); }));
    };
    onClick(ui.Button_N, &TForm1::Button_NClick);
    onClick(ui.Button_O, &TForm1::Button_OClick);
    onClick(ui.Button_S, &TForm1::Button_SClick);
    onClick(ui.Button_R, &TForm1::Button_RClick);
    onClick(ui.Button_D, &TForm1::Button_DClick);
    onClick(ui.Button_I, &TForm1::Button_IClick);
    onClick(ui.Button_C, &TForm1::Button_CClick);
    onClick(ui.Button_F, &TForm1::Button_FClick);
    onClick(ui.Button_Q, &TForm1::Button_QClick);
    onClick(ui.ElemIns, &TForm1::ElemInsClick);

    connect(ui.csv, &StringGrid::cellSelecting, this,
        handled([this](int column, int row, bool &canSelect) {
            csvSelectCell(m_ui->csv, column, row, canSelect);
        }));
    connect(ui.csv, &StringGrid::editRequested, this, handled([this] { editCurrentCell(); }));
    connect(ui.csv, &StringGrid::typingStarted, this,
        handled([this](const QString &text) { startTyping(text); }));

    const auto onKeyDown = [this](QWidget *control,
                               void (TForm1::*handler)(QObject *, quint16 &, Qt::KeyboardModifiers),
                               QObject *keySource) {
        new KeyPressHook(keySource, handled([this, control, handler](QKeyEvent &event) {
            quint16 key = keyCode(event);
            (this->*handler)(control, key, event.modifiers());
        }));
    };
    onKeyDown(ui.csv, &TForm1::csvKeyDown, ui.csv);
    onKeyDown(ui.Elements, &TForm1::ElementsKeyDown, ui.Elements);
    // While the drop-down's list is open its keys go to the list, which has
    // already taken the entry Enter picks by the time the key arrives.
    onKeyDown(ui.Elements, &TForm1::ElementsKeyDown, ui.Elements->view());

    const auto onKeyPress = [this](QWidget *control, void (TForm1::*handler)(QObject *, char &)) {
        new KeyPressHook(control, handled([this, control, handler](QKeyEvent &event) {
            char key = keyChar(event);
            if (key != 0)
                (this->*handler)(control, key);
        }));
    };
    onKeyPress(ui.Edit, &TForm1::EditKeyPress);
    onKeyPress(ui.search, &TForm1::searchKeyPress);

    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TForm1::sessionEnding);
    // Later, not from inside the move of the history that failed to be kept.
    connect(m_journal, &JournalWriter::failed, this, handled([](const QString &reason) {
        Prompter::current().showMessage(
            QStringLiteral("The recovery journal cannot be written: %1.\r\rEditing goes "
                           "on, but changes from now on cannot be recovered after a crash.")
                .arg(reason));
    }),
        Qt::QueuedConnection);
}

void TForm1::wireShortcuts()
{
    for (const Shortcut &shortcut : mainWindowShortcuts()) {
        if (const auto *action = std::get_if<Shortcut::Action>(&shortcut.action)) {
            // The action holds its keys itself, so its menu shows them. Its
            // context is the window, as for the shortcuts below.
            QAction &target = *(this->*(*action));
            target.setShortcuts(shortcut.keys);
            target.setShortcutVisibleInContextMenu(true);
            continue;
        }
        auto *keys = new QShortcut(this);
        keys->setKeys(shortcut.keys);
        // Only while this window is the active one: never under a dialog or message box.
        keys->setContext(Qt::WindowShortcut);
        if (const auto *button = std::get_if<Shortcut::Button>(&shortcut.action)) {
            // The click runs the button's handler through its own connection.
            QPushButton *target = m_ui.get()->*(*button);
            target->setToolTip(shortcutToolTip(target->text(), shortcut.keys));
            connect(keys, &QShortcut::activated, target, &QPushButton::click);
        } else {
            const Shortcut::Command command = std::get<Shortcut::Command>(shortcut.action);
            connect(keys, &QShortcut::activated, this,
                handled([this, command](auto &&...) { (this->*command)(); }));
        }
    }
    keepEditingKeys(*m_ui->Edit);
    keepEditingKeys(*m_ui->search);
}

void TForm1::wireHistory()
{
    connect(m_history, &TableHistory::statusChanged, m_ui->StatPanel0, &QLabel::setText);
    connect(m_history, &TableHistory::changed, this, &TForm1::showCurrentCell);
    QUndoStack &stack = m_history->stack();
    const auto stepAction = [this](QAction *action, void (QUndoStack::*step)()) {
        // The stack's own action keeps its text and state; its trigger goes
        // through the handler wrapper, as every event does.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, handled([this, step](auto &&...) {
            if (writePendingEdit())
                (m_history->stack().*step)();
        }));
        m_ui->csv->addAction(action);
        return action;
    };
    UndoAction = stepAction(stack.createUndoAction(this), &QUndoStack::undo);
    RedoAction = stepAction(stack.createRedoAction(this), &QUndoStack::redo);
    m_ui->csv->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TForm1::wireGridCommands()
{
    StringGrid &grid = *m_ui->csv;
    addGridMenuSeparator();
    const auto gridAction = [this, &grid](const QString &text, auto command) {
        auto *action = new QAction(text, this);
        // Only while the grid has the focus: the edit line, the search box
        // and the memo keep their own clipboard keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handled([command](auto &&...) { command(); }));
        grid.addAction(action);
        return action;
    };
    CopyAction = gridAction(QStringLiteral("Copy"), [this] { copyCell(); });
    CopyRowAction = gridAction(QStringLiteral("Copy Row"), [this] { copyRow(); });
    PasteAction = gridAction(QStringLiteral("Paste"), [this] { pasteIntoGrid(); });
    addGridMenuSeparator();
    SortAscendingAction = gridAction({}, [this] { sortByCurrentColumn(true); });
    SortDescendingAction = gridAction({}, [this] { sortByCurrentColumn(false); });
    nameSortEntries();
    connect(&grid, &StringGrid::contextMenuOpening, this, &TForm1::nameSortEntries);
}

void TForm1::addGridMenuSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_ui->csv->addAction(separator);
}

void TForm1::nameSortEntries()
{
    const StringGrid &grid = *m_ui->csv;
    // A field name is data: no '&' of it may become a mnemonic.
    const QString field = grid.hasCurrentCell()
        ? sortFieldName(grid.table(), grid.currentColumn())
              .replace(QLatin1Char('&'), QStringLiteral("&&"))
        : QString();
    SortAscendingAction->setText(QStringLiteral("Sort by %1, Ascending").arg(field));
    SortDescendingAction->setText(QStringLiteral("Sort by %1, Descending").arg(field));
    SortAscendingAction->setEnabled(grid.hasCurrentCell());
    SortDescendingAction->setEnabled(grid.hasCurrentCell());
}

void TForm1::copyCell()
{
    if (const std::optional<CellPosition> cell = m_ui->csv->currentCell())
        QGuiApplication::clipboard()->setText(copiedCell(m_ui->csv->table(), *cell));
}

void TForm1::copyRow()
{
    if (const std::optional<CellPosition> cell = m_ui->csv->currentCell())
        QGuiApplication::clipboard()->setText(copiedRow(m_ui->csv->table(), cell->row));
}

void TForm1::pasteIntoGrid()
{
    const std::optional<CellPosition> cell = m_ui->csv->currentCell();
    if (!cell || !writePendingEdit())
        return;
    const PasteOutcome outcome = pasteText(*m_history, *cell, QGuiApplication::clipboard()->text());
    if (!outcome.refusal.isEmpty()) {
        Prompter::current().showMessage(outcome.refusal);
    } else if (const QString leftOut = leftOutMessage(outcome); !leftOut.isEmpty()) {
        Prompter::current().showMessage(leftOut);
    }
}

void TForm1::sortByCurrentColumn(bool ascending)
{
    const std::optional<CellPosition> cell = m_ui->csv->currentCell();
    if (cell && writePendingEdit())
        sortRows(*m_history, cell->column, ascending ? SortOrder::Ascending : SortOrder::Descending,
            cell);
}

void TForm1::goToColumn()
{
    StringGrid &grid = *m_ui->csv;
    const std::optional<CellPosition> cell = grid.currentCell();
    if (!cell)
        return;
    GoToColumnBox box(fieldNames(grid.table()), this);
    Prompter::current().runModal(box);
    const QString typed = box.typedName();
    if (box.result() != QDialog::Accepted || typed.isEmpty())
        return;
    if (const std::optional<int> column = columnNamed(grid.table(), typed, cell->column)) {
        grid.selectCell(*column, cell->row);
        grid.setFocus();
    } else {
        Prompter::current().showMessage(
            QStringLiteral("No field name contains \"%1\".").arg(typed));
    }
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
    FormResize(this);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The close box, Alt+F4 or any other close request of the window system.
    // Once the program has begun to end there is nothing left to ask about.
    bool canClose = Unit1::terminationRequested();
    if (!canClose)
        runHandler([&] { FormCloseQuery(this, canClose); });
    event->setAccepted(canClose);
}

void TForm1::sessionEnding(QSessionManager &manager)
{
    if (!manager.allowsInteraction())
        return;
    bool canClose = false;
    if (!Unit1::terminationRequested())
        runHandler([&] { FormCloseQuery(this, canClose); });
    manager.release();
    if (!canClose)
        manager.cancel();
}

void TForm1::FormCloseQuery(QObject *, bool &CanClose)
{
    CanClose = settleUnsavedWork();
    // Saved, discarded or never made: nothing is left to recover.
    if (CanClose)
        m_journal->discard();
}

bool TForm1::settleUnsavedWork()
{
    // Typed text not yet written is work too.
    if (!writePendingEdit())
        return false;
    if (!m_history->holdsUnsavedWork())
        return true;
    using Answer = Prompter::UnsavedChangesAnswer;
    switch (Prompter::current().askAboutUnsavedChanges(
        QStringLiteral("The table has unsaved changes.\r\rSave them first?"))) {
    case Answer::Save:
        return saveDocument();
    case Answer::Discard:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TForm1::FormResize(QObject *)
{
    const int w = width();
    const int h = height();
    Ui::TForm1 &ui = *m_ui;
    ui.csv->resize(ui.csv->width(), h - 136);
    ui.csv->resize(w - 16, ui.csv->height());
    ui.Edit->resize(w - 48, ui.Edit->height());
    ui.tipo->resize(w - 48, ui.tipo->height());
    ui.Elements->resize(w - 820, ui.Elements->height());
}

void TForm1::FormCreate(QObject *)
{
    auto references = std::make_unique<LoadedReferences>();
    const QString failure = loadReferenceLists(m_referenceFolder, references->lists);
    Unit1::References = std::move(references);
    if (!failure.isEmpty()) {
        Prompter::current().showMessage(failure);
        Unit1::QuitApplication();
        return;
    }
    for (int i = 0; i < ReferenceFileCount; ++i) {
        const ReferenceList &list = Unit1::References->lists[size_t(i)];
        const TextEncoding encoding = textEncodingOf(list);
        QStringList &names = Unit1::References->shownNames[size_t(i)];
        for (const QByteArray &name : list.Names)
            names.append(bytesToText(name, encoding));
    }
}

void TForm1::Button_QClick(QObject *Sender)
{
    bool canClose = false;
    FormCloseQuery(Sender, canClose);
    if (canClose)
        Unit1::QuitApplication();
}

void TForm1::Button_NClick(QObject *)
{
    // The focus goes back where it was, as when the window is activated again.
    QWidget *focused = focusWidget();
    if (!settleUnsavedWork())
        return;
    Prompter::current().showMessage(
        QStringLiteral("Warning!\rIf you continue with this action\rand click <OK> in the "
                       "next dialog\rit will permanently delete all Your work!"));
    TForm2 &dialog = *Unit2::Form2;
    Prompter::current().runModal(dialog);
    if (dialog.Confirmed) {
        newBlankTable(*m_ui->csv, dialog.columnCount());
        m_history->startAfterNew();
        m_journal->setDocument(blankDocument(m_ui->csv->columnCount()));
        offerLeftBlankTable();
    }
    activateWindow();
    (focused ? focused : m_ui->csv)->setFocus();
}

void TForm1::Button_OClick(QObject *)
{
    if (!settleUnsavedWork())
        return;
    const QString previousName = OpenD.FileName;
    if (OpenD.Execute())
        readChosenFile(previousName);
}

void TForm1::openFile(const QString &path)
{
    handled([this, &path](auto &&...) {
        const QString previousName = OpenD.FileName;
        OpenD.FileName = path;
        readChosenFile(previousName);
    })();
}

void TForm1::readChosenFile(const QString &previousName)
{
    try {
        readDocument(OpenD.FileName);
    } catch (const Refusal &) {
        // A file that was never opened: Revert keeps reading the one that was.
        OpenD.FileName = previousName;
        throw;
    }
}

void TForm1::Button_RClick(QObject *)
{
    if (!OpenD.FileName.isEmpty() && settleUnsavedWork())
        readDocument(OpenD.FileName);
}

void TForm1::readDocument(const QString &path)
{
    std::optional<LeftJournal> journal = journalToRecover(path);
    const FileVersion read = readCsvFile(*m_ui->csv, *m_ui->StatPanel0, path);
    m_history->startAfterRead();
    m_knownFile.remember(path, read.stamp);
    m_journal->setDocument(fileDocument(path, read));
    if (journal)
        recover(std::move(*journal), path, read);
    if (m_journal->sharesDocument()) {
        Prompter::current().showMessage(
            QStringLiteral("%1 is also open in another window of tabwick.\r\rEach window keeps "
                           "its own unsaved changes.")
                .arg(QFileInfo(path).fileName()));
    }
}

std::optional<LeftJournal> TForm1::journalToRecover(const QString &path)
{
    JournalSearch search = findLeftJournal(*m_journal, path);
    for (const QString &leftAlone : search.leftAlone)
        Prompter::current().showMessage(leftAlone);
    std::optional<LeftJournal> &left = search.left;
    if (!left)
        return std::nullopt;
    const QString name
        = path.isEmpty() ? QStringLiteral("The new table") : QFileInfo(path).fileName();
    if (Prompter::current().offerRecovery(
            QStringLiteral("%1 has unsaved changes from a session that ended on %2 at %3.\r\r"
                           "Recover them?")
                .arg(name, left->ended.toString(QStringLiteral("yyyy-MM-dd")),
                    left->ended.toString(QStringLiteral("HH:mm:ss")))))
        return std::move(left);
    left->discard();
    return std::nullopt;
}

void TForm1::recover(LeftJournal left, const QString &path, const FileVersion &read)
{
    // The steps fit only the bytes they were made on.
    if (!path.isEmpty() && fileDocument(path, read) != *left.journal.document) {
        Prompter::current().showMessage(
            QStringLiteral("%1 has changed since that session, so its unsaved changes were not "
                           "applied to it.\r\rThey are kept in %2.")
                .arg(QFileInfo(path).fileName(), left.keepAside()));
        return;
    }
    m_journal->beginRecovery(left);
    // However the replay ends, the journal moved aside stays until every
    // move is made again and journalled anew.
    auto keepAside = qScopeGuard([this] { m_journal->endRecovery(false); });
    // Hidden meanwhile, as while a file is read: the views follow no step on
    // its own, and the controls around the grid then describe where it ends.
    StringGrid &grid = *m_ui->csv;
    grid.hide();
    qsizetype made = 0;
    {
        // Shown again however the replay ends, a failed step included.
        const auto showGrid = qScopeGuard([&grid] {
            grid.show();
            if (grid.hasCurrentCell())
                grid.selectCell(grid.currentColumn(), grid.currentRow());
        });
        made = replayJournal(*m_history, left.journal.records);
    }
    keepAside.dismiss();
    const auto total = qsizetype(left.journal.records.size());
    const QString kept = m_journal->endRecovery(made == total);
    if (made < total) {
        Prompter::current().showMessage(
            QStringLiteral("Recovered %1 of %2 changes; the rest could not be applied. The "
                           "journal was kept as %3.")
                .arg(QString::number(made), QString::number(total), kept));
    }
}

void TForm1::recoverBlankTable()
{
    handled([this](auto &&...) { offerLeftBlankTable(); })();
}

void TForm1::offerLeftBlankTable()
{
    std::optional<LeftJournal> journal = journalToRecover(QString());
    if (!journal)
        return;
    const int columns = journal->journal.document->columns;
    StringGrid &grid = *m_ui->csv;
    if (columns != grid.columnCount()) {
        newBlankTable(grid, columns);
        // The one at start-up has a single column, fewer than New makes.
        grid.setColumnCount(columns);
        m_history->startAfterNew();
    }
    m_journal->setDocument(blankDocument(grid.columnCount()));
    recover(std::move(*journal), QString(), {});
}

void TForm1::Button_SClick(QObject *)
{
    if (writePendingEdit())
        saveDocument();
}

bool TForm1::saveDocument()
{
    if (!SaveD.Execute())
        return false;
    const QString &path = SaveD.FileName;
    if (m_knownFile.changedOnDisk(path)
        && !Prompter::current().confirmReplace(
            QStringLiteral("%1 was changed by another program after it was read.\r\r"
                           "Replace it with this table?")
                .arg(QFileInfo(path).fileName()))) {
        return false;
    }
    const FileVersion written = writeCsvFile(*m_ui->csv, *m_ui->StatPanel0, path);
    m_knownFile.remember(path, written.stamp);
    m_history->markSaved();
    m_journal->setDocument(fileDocument(path, written));
    return true;
}

void TForm1::Button_DClick(QObject *)
{
    if (writePendingEdit())
        duplicateRow(*m_history, m_ui->csv->currentCell());
}

void TForm1::Button_IClick(QObject *)
{
    if (writePendingEdit())
        insertRow(*m_history, m_ui->csv->currentCell());
}

void TForm1::Button_CClick(QObject *)
{
    if (writePendingEdit())
        deleteRow(*m_history, m_ui->csv->currentCell());
}

void TForm1::csvSelectCell(QObject *, int aCol, int aRow, bool &CanSelect)
{
    const StringGrid &grid = *m_ui->csv;
    // Text typed for the current cell goes into it before another cell is
    // shown; when it cannot, the current cell stays, and so does the text.
    if ((aCol != grid.currentColumn() || aRow != grid.currentRow()) && !writePendingEdit()) {
        CanSelect = false;
        return;
    }
    const CellHelp help = describeCell(grid.table(), aCol, aRow);
    showCellHelp(help);
    showColumnEntries(help.keyword);
}

// After every change of the table, so that the controls around the grid
// never show a cell as it was, nor Enter write it back.
void TForm1::showCurrentCell()
{
    const StringGrid &grid = *m_ui->csv;
    // A hidden grid is being rebuilt; it is described once shown.
    if (grid.isHidden())
        return;
    const CellHelp help = describeCell(grid.table(), grid.currentColumn(), grid.currentRow());
    showCellHelp(help);
    // A picked entry stays picked while the column keeps its list.
    if (help.keyword != m_shownKeyword)
        showColumnEntries(help.keyword);
}

void TForm1::showCellHelp(const CellHelp &help)
{
    Ui::TForm1 &ui = *m_ui;
    const TextEncoding encoding = ui.csv->textEncoding();
    ui.StatPanel1->setText(QStringLiteral("Current Unit: ") + previewText(help.unitName, encoding));
    ui.StatPanel2->setText(
        QStringLiteral("Field Description: ") + previewText(help.fieldName, encoding));
    ui.tipo->setPlainText(previewText(help.description, encoding));
    if (!holdsPendingEdit())
        showInEditLine(help.text);
}

void TForm1::showColumnEntries(const ColumnKeyword *keyword)
{
    Ui::TForm1 &ui = *m_ui;
    m_shownKeyword = keyword;
    if (keyword) {
        ui.Elements->setEntries(Unit1::References->shownNames[size_t(keyword->referenceList)]);
        ui.Label5->setText(keyword->caption.toString());
    } else {
        ui.Elements->setEntries({});
        ui.Label5->setText(NoKeywordCaption.toString());
    }
}

void TForm1::csvKeyDown(QObject *, quint16 &Key, Qt::KeyboardModifiers)
{
    if (isEnter(Key) && m_ui->csv->hasCurrentCell())
        editCurrentCell();
}

// Enter, F2 or a double click in the grid: on to the edit line, where text
// typed for the cell and not yet written is kept.
void TForm1::editCurrentCell()
{
    const StringGrid &grid = *m_ui->csv;
    if (!holdsPendingEdit())
        showInEditLine(grid.cell(grid.currentColumn(), grid.currentRow()));
    m_ui->Edit->setFocus();
    m_ui->Edit->end(false);
}

// A letter, digit or sign typed with the grid focused begins the cell's new
// text in the edit line, as in a spreadsheet.
void TForm1::startTyping(const QString &text)
{
    QLineEdit &edit = *m_ui->Edit;
    if (!m_ui->csv->hasCurrentCell() || edit.isReadOnly() || !writePendingEdit())
        return;
    edit.setText(text);
    edit.setModified(true);
    edit.setFocus();
}

void TForm1::EditKeyPress(QObject *, char &Key)
{
    StringGrid &grid = *m_ui->csv;
    if (Key == '\x1b') {
        // Escape gives up what was typed.
        if (grid.hasCurrentCell())
            showInEditLine(grid.cell(grid.currentColumn(), grid.currentRow()));
        grid.setFocus();
        return;
    }
    if (isEnter(Key) && writeEditLine())
        grid.setFocus();
}

// Text typed into the edit line, or an entry added there, and not yet
// written into its cell, which is the current cell.
bool TForm1::holdsPendingEdit() const
{
    return m_ui->Edit->isModified() && !m_ui->Edit->isReadOnly();
}

// Writes the edit line into the current cell as one step. False when the
// text cannot be written: the box says why, and the cell keeps its bytes
// and the edit line its text, to be put right.
bool TForm1::writeEditLine()
{
    StringGrid &grid = *m_ui->csv;
    QLineEdit &edit = *m_ui->Edit;
    if (!grid.hasCurrentCell() || edit.isReadOnly())
        return false;
    const CellPosition cell { grid.currentColumn(), grid.currentRow() };
    // Written, it is the cell's text, in double quotes when it needed them:
    // the step's change shows it again.
    edit.setModified(false);
    const TypedCellOutcome written = writeTypedCell(*m_history, cell, edit.text());
    if (!written.refusal.isEmpty()) {
        edit.setModified(true);
        Prompter::current().showMessage(written.refusal);
        edit.setFocus();
        return false;
    }
    return true;
}

// Before the user leaves the cell, or a command reads or changes the table:
// what was typed for the cell goes into it first, as a step of its own.
// False when it cannot, and the move or command must not go on.
bool TForm1::writePendingEdit()
{
    // Without a cell there is nowhere to write, and nothing to keep it for.
    return !holdsPendingEdit() || !m_ui->csv->hasCurrentCell() || writeEditLine();
}

void TForm1::ElementsKeyDown(QObject *, quint16 &Key, Qt::KeyboardModifiers)
{
    if (isEnter(Key))
        insertElement();
}

void TForm1::ElemInsClick(QObject *)
{
    insertElement();
}

void TForm1::insertElement()
{
    const StringGrid &grid = *m_ui->csv;
    if (!grid.hasCurrentCell())
        return;
    const std::optional<QByteArray> text = pickedText(grid.table(), grid.currentColumn(),
        grid.currentRow(), m_ui->Elements->currentIndex(), Unit1::References->lists);
    if (!text)
        return;
    showInEditLine(*text);
    // Not yet written: the entry goes into the cell with the next move.
    m_ui->Edit->setModified(true);
    m_ui->Edit->setFocus();
}

void TForm1::showInEditLine(QByteArrayView cell)
{
    const EditLineText shown = editLineText(cell, m_ui->csv->textEncoding());
    m_ui->Edit->setText(shown.text);
    // A cut text must never be written over the whole cell.
    m_ui->Edit->setReadOnly(!shown.complete);
}

void TForm1::searchKeyPress(QObject *, char &Key)
{
    if (isEnter(Key))
        search();
}

void TForm1::Button_FClick(QObject *)
{
    search();
}

void TForm1::focusSearch()
{
    m_ui->search->setFocus(Qt::ShortcutFocusReason);
    m_ui->search->selectAll();
}

void TForm1::search()
{
    if (!writePendingEdit())
        return;
    const QString text = m_ui->search->text();
    if (text.isEmpty())
        return;
    StringGrid &grid = *m_ui->csv;
    const SearchOutcome outcome = searchGrid(grid, text);
    if (outcome.cell) {
        grid.setCurrentColumn(outcome.cell->column);
        grid.setCurrentRow(outcome.cell->row);
    } else {
        m_ui->StatPanel0->setText(outcome.status);
    }
    grid.setFocus();
    // A found cell mends a " No matches found" left by an earlier search.
    if (outcome.cell)
        m_history->showStatus();
    m_find->remember(FindQuery::searchBox(text));
}

void TForm1::wireFind()
{
    m_find = new FindSession(*m_history, *m_ui->csv->model(), this);
    m_findDialog = new FindReplaceDialog(m_find->matchList(), this);
    FindReplaceAction = new QAction(QStringLiteral("Find and Replace..."), this);
    connect(FindReplaceAction, &QAction::triggered, this,
        handled([this](auto &&...) { showFindReplace(); }));
    addGridMenuSeparator();
    m_ui->csv->addAction(FindReplaceAction);

    FindReplaceDialog &dialog = *m_findDialog;
    // Each command runs through the handler wrapper and shows its outcome in
    // the window's status line; a refused replacement gets the edit line's message.
    const auto onRequest = [this, &dialog](auto signal, auto command) {
        connect(&dialog, signal, this, handled([this, &dialog, command](auto &&...args) {
            if (!writePendingEdit())
                return;
            const FindSession::Report report = command(args...);
            if (!report.refusal.isEmpty())
                Prompter::current().showMessage(report.refusal);
            dialog.showStatus(report.status);
        }));
    };
    onRequest(&FindReplaceDialog::findRequested, [this, &dialog](FindDirection direction) {
        return m_find->find(dialog.query(), direction);
    });
    onRequest(&FindReplaceDialog::findAllRequested,
        [this, &dialog] { return m_find->findAll(dialog.query()); });
    onRequest(&FindReplaceDialog::replaceRequested,
        [this, &dialog] { return m_find->replace(dialog.query(), dialog.replacement()); });
    onRequest(&FindReplaceDialog::replaceAllRequested,
        [this, &dialog] { return m_find->replaceAll(dialog.query(), dialog.replacement()); });
    connect(&dialog, &FindReplaceDialog::matchActivated, this,
        handled([this](int line) { m_find->showMatch(line); }));
}

void TForm1::showFindReplace()
{
    m_findDialog->showFor(m_ui->search->text());
}

void TForm1::findNext()
{
    findAgain(FindDirection::Next);
}

void TForm1::findPrevious()
{
    findAgain(FindDirection::Previous);
}

void TForm1::findAgain(FindDirection direction)
{
    // Typed into the search box, its text is the search; else the last one.
    const QString boxText = m_ui->search->text();
    std::optional<FindQuery> query = m_find->lastQuery();
    if (!boxText.isEmpty() && (m_ui->search->hasFocus() || !query))
        query = FindQuery::searchBox(boxText);
    if (!query || !writePendingEdit())
        return;
    const FindSession::Report report = m_find->find(*query, direction);
    if (m_findDialog->isVisible())
        m_findDialog->showStatus(report.status);
    else if (!report.found)
        m_ui->StatPanel0->setText(DocumentStatus::NoMatches.toString());
    m_ui->csv->setFocus();
}

void TForm1::wireCheckEntries()
{
    CheckEntriesAction = new QAction(QStringLiteral("Check Entries..."), this);
    connect(CheckEntriesAction, &QAction::triggered, this,
        handled([this](auto &&...) { showCheckEntries(); }));
    m_ui->csv->addAction(CheckEntriesAction);
}

void TForm1::showCheckEntries()
{
    // Made at first use, when the reference lists are loaded; it reads them once.
    if (!m_checkDialog) {
        auto *session = new EntryCheckSession(*m_history, Unit1::References->lists, this);
        session->forgetOnMovesOf(*m_ui->csv->model());
        m_checkDialog = new CheckEntriesDialog(*session, this);
        connect(m_checkDialog, &CheckEntriesDialog::cellActivated, this,
            handled([this](CellPosition cell) { m_ui->csv->selectCell(cell.column, cell.row); }));
    }
    m_checkDialog->showAndCheck();
}
