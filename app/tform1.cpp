#include "tform1.h"

#include "ui_tform1.h"

#include "accessibleapplication.h"
#include "captionfit.h"
#include "checkentriesdialog.h"
#include "columncommands.h"
#include "columnkeywords.h"
#include "comparedialog.h"
#include "comparesession.h"
#include "currentcellpanels.h"
#include "documentsession.h"
#include "entrychecksession.h"
#include "failures.h"
#include "filtercommands.h"
#include "findcommands.h"
#include "gridcommands.h"
#include "handled.h"
#include "journal.h"
#include "keyevents.h"
#include "lineeditview.h"
#include "prompter.h"
#include "rowblockcommands.h"
#include "rowcommands.h"
#include "shortcuts.h"
#include "tablefind.h"
#include "tablehistory.h"
#include "textcodec.h"
#include "unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSessionManager>

using namespace tabwick;

namespace {

constexpr QSize DesignClientSize(920, 600);

} // namespace

TForm1::TForm1(const QDir &referenceFolder, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TForm1>())
    // The controls must exist before the anchors take their designed places.
    , m_anchors((m_ui->setupUi(this), *this), DesignClientSize)
    , m_referenceFolder(referenceFolder)
    , m_session(new DocumentSession(*m_ui->csv, m_questions, JournalWriter::defaultFolder(), this))
    , m_history(&m_session->history())
    , m_editLine(std::make_unique<LineEditView>(*m_ui->Edit))
    , m_pendingEdit(std::make_unique<PendingEdit>(*m_history, *m_editLine))
    , m_cellPanels(std::make_unique<CurrentCellPanels>(*m_ui, *m_pendingEdit))
    , OpenD(m_session->openDialog())
    , SaveD(m_session->saveDialog())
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
    wireColumns();
    wireFind();
    wireCheckEntries();
    wireFilter();
    wireCompare();
    installShortcuts(*this);
    m_ui->Button_O->setFocus();
    FormCreate(this);
    m_session->startBlank();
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
    connect(ui.csv, &StringGrid::rowSelectionChanged, this,
        handled([this] { m_cellPanels->showCurrent(); }));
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
    connect(&m_session->journal(), &JournalWriter::failed, this, handled([](const QString &reason) {
        Prompter::current().showMessage(
            QStringLiteral("The recovery journal cannot be written: %1.\r\rEditing goes "
                           "on, but changes from now on cannot be recovered after a crash.")
                .arg(reason));
    }),
        Qt::QueuedConnection);
}

void TForm1::wireHistory()
{
    QLabel &status = *m_ui->StatPanel0;
    connect(m_session, &DocumentSession::statusChanged, &status, &QLabel::setText);
    // Painted at once: no event is handled while the file is read.
    connect(m_session, &DocumentSession::readingStarted, &status, qOverload<>(&QWidget::repaint));
    connect(m_session, &DocumentSession::documentRead, m_ui->csv, qOverload<>(&QWidget::setFocus));
    m_session->setPendingWork([this] { return writePendingEdit(); });
    connect(m_history, &TableHistory::changed, this, [this] { m_cellPanels->showCurrent(); });
    QUndoStack &stack = m_history->stack();
    showDocumentName(m_session->documentPath());
    connect(m_session, &DocumentSession::documentPathChanged, this, &TForm1::showDocumentName);
    // The title's marker: the table holds unsaved work.
    setWindowModified(!stack.isClean());
    connect(
        &stack, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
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
    // Each opening makes a new menu; a screen reader reads every one whole.
    connect(m_ui->csv, &StringGrid::contextMenuOpening, this,
        [grid = m_ui->csv] { forgetEntriesOfClosedMenus(grid->actions()); });
}

void TForm1::showDocumentName(const QString &path)
{
    if (path.isEmpty()) {
        setWindowTitle(QStringLiteral("Tabwick[*]"));
        return;
    }
    // "[*]" marks where the modified marker goes; a file name's own is
    // doubled to stay text.
    const QString name
        = QFileInfo(path).fileName().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral("[*] - Tabwick"));
}

void TForm1::wireGridCommands()
{
    m_gridCommands = new GridCommands(
        *m_ui->csv, *m_history, [this] { return writePendingEdit(); }, *this);
    CopyAction = m_gridCommands->copy;
    CopyRowAction = m_gridCommands->copyRow;
    PasteAction = m_gridCommands->paste;
    SortAscendingAction = m_gridCommands->sortAscending;
    SortDescendingAction = m_gridCommands->sortDescending;
    SetColumnAction = m_gridCommands->setColumn;
}

void TForm1::wireColumns()
{
    m_columnCommands = new ColumnCommands(*m_ui->csv, *m_gridCommands, *this);
    HideColumnAction = m_columnCommands->hideColumn;
    ColumnsAction = m_columnCommands->chooseColumns;
}

ColumnsDialog *TForm1::columnsDialog()
{
    return m_columnCommands->columnsDialog();
}

void TForm1::goToColumn()
{
    m_gridCommands->goToColumn();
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
    CanClose = m_session->closeQuery();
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
    if (!m_session->newTable())
        return;
    activateWindow();
    (focused ? focused : m_ui->csv)->setFocus();
}

void TForm1::Button_OClick(QObject *)
{
    m_session->open();
}

void TForm1::openFile(const QString &path)
{
    handled([this, &path](auto &&...) { m_session->openFile(path); })();
}

void TForm1::Button_RClick(QObject *)
{
    m_session->revert();
}

void TForm1::recoverBlankTable()
{
    handled([this](auto &&...) { m_session->recoverBlankTable(); })();
}

void TForm1::Button_SClick(QObject *)
{
    m_session->save();
}

void TForm1::Button_DClick(QObject *)
{
    if (!writePendingEdit())
        return;
    const StringGrid::RowRange rows = m_ui->csv->selectedRows();
    if (rows.count > 1)
        duplicateRows(*m_history, rows.first, rows.count);
    else
        duplicateRow(*m_history, m_ui->csv->currentCell());
}

void TForm1::Button_IClick(QObject *)
{
    if (writePendingEdit())
        insertRow(*m_history, m_ui->csv->currentCell());
}

void TForm1::Button_CClick(QObject *)
{
    if (!writePendingEdit())
        return;
    const StringGrid::RowRange rows = m_ui->csv->selectedRows();
    if (rows.count > 1)
        deleteRows(*m_history, rows.first, rows.count, m_ui->csv->currentColumn());
    else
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
    m_cellPanels->showSelected(aCol, aRow);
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
    m_pendingEdit->showUnlessHeld(grid.cell(grid.currentColumn(), grid.currentRow()));
    m_ui->Edit->setFocus();
    m_ui->Edit->end(false);
}

// A letter, digit or sign typed with the grid focused begins the cell's new
// text in the edit line, as in a spreadsheet.
void TForm1::startTyping(const QString &text)
{
    if (!m_pendingEdit->canStartTyping() || !writePendingEdit())
        return;
    m_pendingEdit->startTyping(text);
    m_ui->Edit->setFocus();
}

void TForm1::EditKeyPress(QObject *, char &Key)
{
    StringGrid &grid = *m_ui->csv;
    if (Key == '\x1b') {
        // Escape gives up what was typed.
        m_pendingEdit->giveUp();
        grid.setFocus();
        return;
    }
    if (isEnter(Key) && writeEditLine())
        grid.setFocus();
}

// False when the edit line's text cannot be written: the box says why.
bool TForm1::writeEditLine()
{
    const PendingEdit::Written written = m_pendingEdit->write();
    if (!written.refusal.isEmpty()) {
        Prompter::current().showMessage(written.refusal);
        m_ui->Edit->setFocus();
    }
    return written.written;
}

// Before the user leaves the cell, or a command reads or changes the table:
// what was typed for the cell goes into it first, as a step of its own.
// False when it cannot, and the move or command must not go on.
bool TForm1::writePendingEdit()
{
    return !m_pendingEdit->mustBeWritten() || writeEditLine();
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
    if (m_pendingEdit->addEntry(m_ui->Elements->currentIndex(), Unit1::References->lists))
        m_ui->Edit->setFocus();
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
    m_findCommands->search();
}

void TForm1::wireFind()
{
    m_findCommands = new FindCommands(
        *m_ui->csv, *m_ui->search, *m_session, [this] { return writePendingEdit(); }, *this);
    FindReplaceAction = m_findCommands->showAction;
    m_gridCommands->addMenuEntry(FindReplaceAction);
}

FindReplaceDialog &TForm1::findReplaceDialog()
{
    return m_findCommands->dialog();
}

void TForm1::showFindReplace()
{
    m_findCommands->showFindReplace();
}

void TForm1::findNext()
{
    m_findCommands->findAgain(FindDirection::Next);
}

void TForm1::findPrevious()
{
    m_findCommands->findAgain(FindDirection::Previous);
}

void TForm1::wireFilter()
{
    m_filterCommands = new FilterCommands(
        *m_ui, findReplaceDialog(), [this] { return writePendingEdit(); }, *this);
    FilterRowsAction = m_filterCommands->showAction;
    m_ui->csv->addAction(FilterRowsAction);
    connect(m_filterCommands, &FilterCommands::shownRowsChanged, this,
        [this] { m_cellPanels->showCurrent(); });
}

void TForm1::showFilterRows()
{
    m_filterCommands->showFilterRows();
}

FilterRowsDialog &TForm1::filterRowsDialog()
{
    return m_filterCommands->dialog();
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

void TForm1::wireCompare()
{
    CompareWithAction = new QAction(QStringLiteral("Compare With..."), this);
    connect(CompareWithAction, &QAction::triggered, this,
        handled([this](auto &&...) { compareWith(); }));
    m_ui->csv->addAction(CompareWithAction);
}

void TForm1::compareWith()
{
    if (!m_questions.chooseFile(m_compareFile))
        return;
    if (!m_compareDialog) {
        m_compareSession = new CompareSession(*m_history, this);
        m_compareSession->forgetOnMovesOf(*m_ui->csv->model());
        m_compareDialog = new CompareDialog(*m_compareSession, this);
        connect(m_compareDialog, &CompareDialog::cellActivated, this,
            handled([this](CellPosition cell) { m_ui->csv->selectCell(cell.column, cell.row); }));
    }
    m_compareSession->compareWith(m_compareFile.FileName);
    m_compareDialog->showList();
}
