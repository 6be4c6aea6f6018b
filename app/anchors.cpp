#include "anchors.h"

#include <QWidget>

namespace tabwick {

Anchors::Anchors(QWidget &window, QSize designSize)
    : m_designSize(designSize)
{
    const auto children = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        const QVariant anchors = child->property("anchors");
        if (!anchors.isValid())
            continue;
        const QStringList sides = anchors.toString().split(u',');
        m_anchored.append({ child, child->geometry(), sides.contains(QStringLiteral("left")),
            sides.contains(QStringLiteral("top")), sides.contains(QStringLiteral("right")),
            sides.contains(QStringLiteral("bottom")) });
    }
}

void Anchors::apply(QSize clientSize) const
{
    const int dx = clientSize.width() - m_designSize.width();
    const int dy = clientSize.height() - m_designSize.height();
    for (const Anchored &a : m_anchored) {
        QRect geometry(a.design.topLeft(), a.widget->size());
        if (a.right && a.left)
            geometry.setWidth(a.design.width() + dx);
        else if (a.right)
            geometry.moveLeft(a.design.left() + dx);
        if (a.bottom && a.top)
            geometry.setHeight(a.design.height() + dy);
        else if (a.bottom)
            geometry.moveTop(a.design.top() + dy);
        a.widget->setGeometry(geometry);
    }
}

} // namespace tabwick
