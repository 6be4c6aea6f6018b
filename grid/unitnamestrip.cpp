#include "unitnamestrip.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace tabwick {

UnitNameStrip::UnitNameStrip(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setAccessibleName(QStringLiteral("Unit names"));
    setFocusPolicy(Qt::NoFocus);
    setSectionsClickable(false);
    setHighlightSections(false);
    hide();
}

bool UnitNameStrip::follow(int width)
{
    const bool shown = width > 0 && model() && model()->columnCount() > 0;
    width = shown ? width : 0;
    if (width == m_width && shown == !isHidden())
        return false;
    m_width = width;
    setVisible(shown);
    updateGeometry();
    return true;
}

void UnitNameStrip::nameColumnZeroIn(QWidget &corner)
{
    m_corner = &corner;
    corner.installEventFilter(this);
    // A unit name or field name written since is painted anew.
    const auto repaint = [this] {
        viewport()->update();
        m_corner->update();
    };
    connect(model(), &QAbstractItemModel::dataChanged, this, repaint);
    connect(model(), &QAbstractItemModel::headerDataChanged, this, repaint);
    connect(model(), &QAbstractItemModel::modelReset, this, repaint);
}

void UnitNameStrip::paintSection(QPainter *painter, const QRect &rect, int row) const
{
    drawName(*painter, rect, row, model()->index(row, 0).data().toString());
}

bool UnitNameStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_corner || event->type() != QEvent::Paint)
        return QHeaderView::eventFilter(watched, event);
    QPainter painter(m_corner);
    drawName(painter, m_corner->rect(), 0, model()->headerData(0, Qt::Horizontal).toString());
    return true;
}

void UnitNameStrip::drawName(
    QPainter &painter, const QRect &rect, int section, const QString &text) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    // Text, never markup: a cell is data.
    option.text = fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - margin);
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
}

void UnitNameStrip::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier
        && section >= 0)
        Q_EMIT shiftClicked(section);
    event->accept();
}

void UnitNameStrip::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void UnitNameStrip::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void UnitNameStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void UnitNameStrip::wheelEvent(QWheelEvent *event)
{
    // The strip stands beside the rows: the wheel scrolls the grid.
    if (auto *grid = qobject_cast<QAbstractItemView *>(parentWidget()))
        QCoreApplication::sendEvent(grid->viewport(), event);
}

} // namespace tabwick
