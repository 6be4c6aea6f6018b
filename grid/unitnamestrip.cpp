#include "unitnamestrip.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>

namespace tabwick {

UnitNameStrip::UnitNameStrip(QTableView &grid)
    : QWidget(&grid)
    , m_grid(grid)
{
    setAccessibleName(QStringLiteral("Unit names"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    QAbstractItemModel *model = grid.model();
    const auto repaint = [this] { update(); };
    connect(model, &QAbstractItemModel::dataChanged, this, repaint);
    connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
    connect(model, &QAbstractItemModel::rowsInserted, this, repaint);
    connect(model, &QAbstractItemModel::rowsRemoved, this, repaint);
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, &UnitNameStrip::follow);
}

void UnitNameStrip::follow()
{
    const bool columnZeroCut = m_grid.model()->columnCount() > 0
        && m_grid.horizontalHeader()->sectionViewportPosition(0) < 0;
    if (!columnZeroCut) {
        hide();
        return;
    }
    // Over the header too, where it names column 0 as a frozen column does.
    const QRect viewport = m_grid.viewport()->geometry();
    const QHeaderView &header = *m_grid.horizontalHeader();
    const int top = header.isVisible() ? header.geometry().top() : viewport.top();
    setGeometry(viewport.left(), top, std::min(m_grid.columnWidth(0), WidestStrip),
        viewport.bottom() + 1 - top);
    show();
    raise();
    update();
}

void UnitNameStrip::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QHeaderView &header = *m_grid.horizontalHeader();
    const auto drawSection = [&](const QRect &rect, int section, const QString &text) {
        QStyleOptionHeader option;
        option.initFrom(&header);
        option.rect = rect;
        option.orientation = Qt::Vertical;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.section = section;
        const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
        // Text, never markup: a cell is data.
        option.text = fontMetrics().elidedText(text, Qt::ElideRight, width() - margin);
        header.style()->drawControl(QStyle::CE_Header, &option, &painter, &header);
    };
    const QAbstractItemModel &model = *m_grid.model();
    const int rowsTop = header.isVisible() ? header.height() : 0;
    if (rowsTop > 0)
        drawSection(
            QRect(0, 0, width(), rowsTop), 0, model.headerData(0, Qt::Horizontal).toString());

    // Only the rows in sight are asked for, however long the table.
    const QRect rows = event->rect().adjusted(0, -rowsTop, 0, -rowsTop);
    const int first = m_grid.rowAt(std::max(rows.top(), 0));
    if (first < 0)
        return;
    int last = m_grid.rowAt(rows.bottom());
    if (last < 0)
        last = model.rowCount() - 1;
    painter.setClipRect(0, rowsTop, width(), height() - rowsTop);
    for (int row = first; row <= last; ++row) {
        const QRect rect(
            0, rowsTop + m_grid.rowViewportPosition(row), width(), m_grid.rowHeight(row));
        drawSection(rect, row, model.index(row, 0).data().toString());
    }
}

void UnitNameStrip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void UnitNameStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void UnitNameStrip::wheelEvent(QWheelEvent *event)
{
    // The strip lies over the viewport's corner: the wheel scrolls the grid.
    QCoreApplication::sendEvent(m_grid.viewport(), event);
}

} // namespace tabwick
