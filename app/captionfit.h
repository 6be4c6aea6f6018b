#pragma once

#include <QStringList>

class QWidget;

namespace tabwick {

// Makes the font of a push button or label smaller, in half points, until
// each of `captions` shows whole in the control's fixed size; the control
// keeps its place and size. Some of the window's boxes are narrower than
// their captions in common desktop fonts.
void fitCaptions(QWidget &control, const QStringList &captions);

// The width a caption can take in the control as it is now.
int captionRoom(const QWidget &control);

} // namespace tabwick
