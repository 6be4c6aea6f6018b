#pragma once

#include <QHeaderView>

namespace tabwick {

// The unit names at the grid's left edge while column 0 is scrolled out of
// sight, as a frozen first column shows them: each row's column 0 text in the
// header's style, and column 0's field name in the corner above them. It is
// the grid's row header, so the grid lays the other columns out beside it and
// scrolls it with the rows; it paints only the rows in sight. It is no column
// of the grid; only a Shift+click on a name selects whole rows.
class UnitNameStrip : public QHeaderView
{
    Q_OBJECT

public:
    static constexpr int WidestStrip = 200;

    explicit UnitNameStrip(QWidget *parent = nullptr);

    // Shown `width` pixels wide, or hidden at 0. True when that changed.
    bool follow(int width);
    // The grid's corner above the strip, where column 0's field name stands.
    void nameColumnZeroIn(QWidget &corner);

    QSize sizeHint() const override { return { m_width, 0 }; }

Q_SIGNALS:
    // A unit name was clicked with Shift, to select whole rows up to it.
    void shiftClicked(int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int row) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void drawName(QPainter &painter, const QRect &rect, int section, const QString &text) const;

    int m_width = 0;
    QWidget *m_corner = nullptr;
};

} // namespace tabwick
