#pragma once

class QWidget;

namespace calvex {

class CalvexWindow;

// Makes handle drag its window: a press of any button stores the pointer's place on the handle in
// the window's DragOrigin; a movement with the left button alone moves the window by the
// pointer's motion since then. move_pointer shows the four-way move pointer over the handle.
void MakeDragHandle(QWidget* handle, CalvexWindow* window, bool move_pointer = true);

}  // namespace calvex
