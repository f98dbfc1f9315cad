#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace calvex {

class Windows;
class LabelButton;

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

  // Enter, when nothing with the focus takes it (a button, a multi-line box), and Escape run
  // these; a tool window closes on Escape when given nothing else.
  void OnEnter(std::function<void()> action) { on_enter_ = std::move(action); }
  void OnEscape(std::function<void()> action) { on_escape_ = std::move(action); }
  // The same, pressing a button while it is shown and enabled.
  void PressOnEnter(LabelButton* button);
  void PressOnEscape(LabelButton* button);
  // The control that has the focus whenever the window shows.
  void FocusFirst(QWidget* control) { first_focus_ = control; }
  // A dialog or tool window that had the keyboard gives it back to its opener when it hides.
  void setVisible(bool visible) override;
  // The window that had the keyboard when this dialog or tool window opened; it gets the keyboard
  // back when this one closes.
  void SetOpener(QWidget* opener) { opener_ = opener; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Keeps a child window's top bar as wide as the frame and its closing label a fixed distance
  // (twips) from the frame's right edge.
  void FollowFrameWidth(QWidget* bar, QWidget* close_label, int close_from_right);

  // Places a window at its own rectangle, on top of the others: the placement the wizard, the
  // wizard help and the about window make on load.
  void PlaceOnTop();

 private:
  Windows& windows_;
  WindowKind kind_;
  std::function<void()> on_enter_;
  std::function<void()> on_escape_;
  QWidget* first_focus_ = nullptr;
  QPointer<QWidget> opener_;
};

// Gives the keyboard back to a window that opened a dialog or message box now closing, or, when
// that window is gone, to the main frame; focus, when given and inside that window, gets it there.
// Done explicitly: without a window manager no window would have the keyboard afterwards.
void ReturnKeyboard(QWidget* opener, QWidget* focus = nullptr);

}  // namespace calvex
