/*
 * Helpers for the picture tools to click and grab real widgets; each action drains pending events
 * first, and a failed save ends the program with status 1.
 */
#include "tools/window_shots.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace calvex::shots {

void Settle() {
  // Several passes rather than one, since handling one event can post another, such as a repaint
  // after a layout.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  Settle();
}

QPixmap Grab(QWidget* widget) {
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  Settle();
  return widget->grab();
}

void Save(const QImage& image, const QString& path) {
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  std::printf("%s\n", qPrintable(path));
}

}  // namespace calvex::shots
