#include "filtercommands.h"

#include "ui_tform1.h"

#include "columnjump.h"
#include "filterrowsdialog.h"
#include "findreplacedialog.h"
#include "handled.h"
#include "progressdialogrun.h"
#include "rowfilter.h"
#include "stringgrid.h"

#include <QAction>

namespace tabwick {

namespace {
// Room left and right of the panel's text, as in the other panels.
constexpr int PanelMargins = 12;
}

FilterCommands::FilterCommands(Ui::TForm1 &ui, FindReplaceDialog &findDialog,
    std::function<bool()> writePendingEdit, QWidget &window)
    : QObject(&window)
    , showAction(new QAction(QStringLiteral("Filter Rows..."), &window))
    , m_grid(*ui.csv)
    , m_ui(ui)
    , m_findDialog(findDialog)
    , m_writePendingEdit(std::move(writePendingEdit))
    , m_dialog(new FilterRowsDialog(&window))
    , m_shownPanel(new QLabel(ui.Stat))
    , m_panel1Left(ui.StatPanel1->x())
    , m_panel2Left(ui.StatPanel2->x())
{
    m_shownPanel->setFrameShape(ui.StatPanel0->frameShape());
    m_shownPanel->setFrameShadow(ui.StatPanel0->frameShadow());
    m_shownPanel->setTextFormat(Qt::PlainText);
    m_shownPanel->setAccessibleDescription(QStringLiteral("Shown units"));
    m_shownPanel->hide();

    connect(
        showAction, &QAction::triggered, this, handled([this](auto &&...) { showFilterRows(); }));
    connect(m_dialog, &FilterRowsDialog::filterRequested, this, handled([this] { filter(); }));
    connect(m_dialog, &FilterRowsDialog::showAllRequested, this, handled([this] { showAll(); }));
    // Rows come and go under a filter, and New, Open and Revert end it.
    const QAbstractItemModel &model = *m_grid.model();
    for (const auto signal :
        { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(&model, signal, this, &FilterCommands::showShownCount);
    connect(&model, &QAbstractItemModel::modelReset, this, &FilterCommands::showShownCount);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &FilterCommands::showShownCount);
    // A Filter pressed after Insert, Delete or Rename Field reads the column the list names.
    const auto listFieldNames = [this] { m_dialog->setFieldNames(fieldNames(m_grid.table())); };
    for (const auto signal :
        { &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(&model, signal, this, listFieldNames);
    connect(&model, &QAbstractItemModel::headerDataChanged, this, listFieldNames);
}

void FilterCommands::showFilterRows()
{
    m_dialog->showFor(fieldNames(m_grid.table()), m_grid.currentColumn());
    showShownCount();
}

void FilterCommands::filter()
{
    if (!m_writePendingEdit())
        return;
    const ShownRows &shown = m_grid.shownRows();
    const std::vector<int> candidates = m_dialog->addsToFilter() && shown.isFiltered()
        ? shown.shownUnitRows()
        : unitRows(m_grid.table());
    ProgressDialogRun progress(m_dialog, QStringLiteral("Filtering..."));
    const FilterOutcome outcome
        = rowsMeeting(m_grid.table(), m_dialog->rule(), candidates, &progress);
    if (!outcome.error.isEmpty()) {
        m_dialog->showStatus(outcome.error);
        return;
    }
    if (outcome.stopped)
        return;
    m_grid.showOnlyUnits(outcome.rows);
    Q_EMIT shownRowsChanged();
}

void FilterCommands::showAll()
{
    if (!m_writePendingEdit())
        return;
    m_grid.showAllRows();
    Q_EMIT shownRowsChanged();
}

void FilterCommands::showShownCount()
{
    const ShownRows &shown = m_grid.shownRows();
    const QString text = shownUnitsText(shown.shownUnitCount(), shown.unitCount());
    m_dialog->showStatus(text);
    if (shown.isFiltered() != m_wasFiltered) {
        m_wasFiltered = shown.isFiltered();
        m_findDialog.setShownRowsOnly(m_wasFiltered);
    }
    if (!shown.isFiltered()) {
        placeShownPanel(0);
        return;
    }
    m_shownPanel->setText(QLatin1Char(' ') + text);
    placeShownPanel(
        m_shownPanel->fontMetrics().horizontalAdvance(m_shownPanel->text()) + PanelMargins);
}

// The panel stands beside the document status, and the two panels after it
// move over by its width while it is shown.
void FilterCommands::placeShownPanel(int width)
{
    QLabel &documentStatus = *m_ui.StatPanel0;
    m_shownPanel->setGeometry(documentStatus.x() + documentStatus.width(), documentStatus.y(),
        width, documentStatus.height());
    m_shownPanel->setVisible(width > 0);
    m_ui.StatPanel1->move(m_panel1Left + width, m_ui.StatPanel1->y());
    m_ui.StatPanel2->move(m_panel2Left + width, m_ui.StatPanel2->y());
}

} // namespace tabwick
