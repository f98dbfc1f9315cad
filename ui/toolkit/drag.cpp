/*
 * Lets a widget move its window by dragging: MakeDragHandle installs a DragFilter on the handle,
 * which records the press point in the window's DragOrigin and, on each left-button move, shifts
 * the window by the pointer's offset from that point. Positions are kept in twips and turned back
 * into pixels only for move.
 */
#include "ui/toolkit/drag.h"

#include <QMouseEvent>
#include <QPointer>

#include "ui/toolkit/twips.h"
#include "ui/toolkit/window.h"

namespace calvex {

namespace {

class DragFilter : public QObject {
 public:
  // The filter is a child of the handle, so it is deleted with it; the window is held by QPointer,
  // so a closed window makes the filter do nothing.
  DragFilter(QWidget* handle, CalvexWindow* window) : QObject(handle), window_(window) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (window_.isNull()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      const QPointF at = static_cast<QMouseEvent*>(event)->position();
      window_->DragOrigin = QPointF(Twips(at.x()), Twips(at.y()));
    } else if (event->type() == QEvent::MouseMove) {
      auto* move = static_cast<QMouseEvent*>(event);
      // Only the left button alone drags; left together with another button does not.
      if (move->buttons() != Qt::LeftButton) return false;
      const QPointF at(Twips(move->position().x()), Twips(move->position().y()));
      // Example: DragOrigin x 100 twips, pointer now at 160 twips, so the window's left becomes
      // its current left plus 60 twips.
      const double left = Twips(window_->x()) - (window_->DragOrigin.x() - at.x());
      const double top = Twips(window_->y()) - (window_->DragOrigin.y() - at.y());
      window_->move(Px(left), Px(top));
    }
    // Never consumes the event, so the handle still gets its own presses and moves.
    return false;
  }

 private:
  QPointer<CalvexWindow> window_;
};

}  // namespace

void MakeDragHandle(QWidget* handle, CalvexWindow* window, bool move_pointer) {
  handle->installEventFilter(new DragFilter(handle, window));
  if (move_pointer) handle->setCursor(Qt::SizeAllCursor);
}

}  // namespace calvex
