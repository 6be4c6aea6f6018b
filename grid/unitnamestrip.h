#pragma once

#include <QWidget>

class QTableView;

namespace tabwick {

// The unit names at the grid's left edge while column 0 is scrolled out of
// sight, as a frozen first column shows them: each visible row's column 0
// text in the header's style. It only draws, over the grid's viewport; it is
// no column of the grid and takes no part in its selection.
class UnitNameStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int WidestStrip = 200;

    explicit UnitNameStrip(QTableView &grid);

    // Shows the strip while column 0 is not wholly in view, at the width of
    // column 0 up to WidestStrip, over the viewport's left edge.
    void follow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QTableView &m_grid;
};

} // namespace tabwick
