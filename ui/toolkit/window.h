#pragma once

#include <QPointF>
#include <QWidget>

namespace calvex {

class Windows;

enum class WindowKind {
  Frame,   // the borderless main frame
  Child,   // a full-size window inside the frame, below its strip
  Dialog,  // a small borderless top-level dialog, centred, not in the task bar
  Tool,    // a fixed tool window with a close box only, centred, not in the task bar
};

// Base of every window: its kind, the registry it was loaded through, and its handlers.
class CalvexWindow : public QWidget {
  Q_OBJECT
 public:
  // width and height in twips; child windows take the frame's client area instead.
  CalvexWindow(Windows& windows, WindowKind kind, const char* name, int width = 0, int height = 0);

  WindowKind Kind() const { return kind_; }
  Windows& windows() const { return windows_; }

  // Runs once when the window is loaded, before it is first shown.
  virtual void Load() {}
  // Runs when the window is unloaded, before it is discarded.
  virtual void Unload() {}
  // Runs when a child window's size follows the frame's.
  virtual void Resized() {}

  // Pointer position, in twips relative to the drag handle, at the last press on a handle.
  QPointF DragOrigin;

 protected:
  // Keeps a child window's top bar as wide as the frame and its closing label a fixed distance
  // (twips) from the frame's right edge.
  void FollowFrameWidth(QWidget* bar, QWidget* close_label, int close_from_right);

  // Places a window at its own rectangle, on top of the others: the placement the wizard, the
  // wizard help and the about window make on load.
  void PlaceOnTop();

 private:
  Windows& windows_;
  WindowKind kind_;
};

}  // namespace calvex
