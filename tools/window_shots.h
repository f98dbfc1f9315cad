#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

class QWidget;

// What the picture tools share: they drive the program's real windows offscreen as a user would
// and grab what the screen would show.
namespace calvex::shots {

// Lets the windows handle what the last action posted (layouts, repaints, deferred deletes).
void Settle();
// Clicks a control with the left button in its middle, then settles.
void Click(QWidget* widget);
// Grabs a window as shown. Without the focus, no focus mark or text cursor (drawn or not, as it
// blinks) shows: the same windows give the same pictures.
QPixmap Grab(QWidget* widget);
// Writes a picture as PNG, printing its path; ends the program when it cannot.
void Save(const QImage& image, const QString& path);

}  // namespace calvex::shots
