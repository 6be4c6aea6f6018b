#include "captionfit.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <algorithm>

namespace tabwick {

namespace {

// Below this a caption would be hard to read; it is left cut instead.
constexpr qreal SmallestPointSize = 6;

int widestCaption(const QWidget &control, const QStringList &captions)
{
    int widest = 0;
    for (const QString &caption : captions)
        widest = std::max(widest, control.fontMetrics().horizontalAdvance(caption));
    return widest;
}

} // namespace

int captionRoom(const QWidget &control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .width();
    }
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->contentsRect().width() - 2 * label->margin();
    return control.width();
}

void fitCaptions(QWidget &control, const QStringList &captions)
{
    QFont font = control.font();
    while (widestCaption(control, captions) > captionRoom(control)
        && font.pointSizeF() - 0.5 >= SmallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control.setFont(font);
    }
}

} // namespace tabwick
