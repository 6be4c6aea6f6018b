#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace tabwick {

// Keeps each child of a window at its designed distance from the edges its
// "anchors" property names ("left", "top", "right", "bottom"). A control
// anchored at both left and right stretches with the window; sizes are
// otherwise left to the window's own resize rule.
class Anchors
{
public:
    // Takes the children's geometry as designed, for a client area of `designSize`.
    Anchors(QWidget &window, QSize designSize);

    void apply(QSize clientSize) const;

private:
    struct Anchored
    {
        QWidget *widget;
        QRect design;
        bool left, top, right, bottom;
    };

    QList<Anchored> m_anchored;
    QSize m_designSize;
};

} // namespace tabwick
