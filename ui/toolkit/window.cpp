#include "ui/toolkit/window.h"

#include <QApplication>
#include <QKeyEvent>

#include "ui/toolkit/access.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/twips.h"

namespace calvex {

namespace {
Qt::WindowFlags FlagsFor(WindowKind kind) {
  switch (kind) {
    case WindowKind::Frame:
      return Qt::Window | Qt::FramelessWindowHint;
    case WindowKind::Child:
      return Qt::Widget;
    case WindowKind::Dialog:
      // A tool window stays out of the task bar; without a parent it is not kept on top.
      return Qt::Tool | Qt::FramelessWindowHint;
    case WindowKind::Tool:
      return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  }
  return Qt::Window;
}
}  // namespace

CalvexWindow::CalvexWindow(Windows& windows, WindowKind kind, const char* name, int width,
                           int height)
    : QWidget(nullptr, FlagsFor(kind)), windows_(windows), kind_(kind) {
  InstallScreenReaderSupport();
  setObjectName(QString::fromLatin1(name));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window,
                   kind == WindowKind::Dialog ? QColor(51, 88, 111) : QColor(Qt::white));
  setPalette(palette);
  if (width > 0 && height > 0 && kind != WindowKind::Child) setFixedSize(Px(width), Px(height));
  if (kind == WindowKind::Tool) setAttribute(Qt::WA_DeleteOnClose);
}

namespace {
std::function<void()> Pressing(LabelButton* button) {
  return [button] {
    if (button->isVisible() && button->isEnabled()) button->Click();
  };
}
}  // namespace

void ReturnKeyboard(QWidget* opener, QWidget* focus) {
  QWidget* to = opener && opener->isVisible() ? opener->window() : nullptr;
  if (!to) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      const auto* window = qobject_cast<CalvexWindow*>(top);
      if (window && window->Kind() == WindowKind::Frame && window->isVisible()) to = top;
    }
  }
  if (!to) return;
  // Not raised: the dialogs still open stay in front of it, where the user can reach them.
  to->activateWindow();
  if (focus && focus->window() == to && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
}

void CalvexWindow::PressOnEnter(LabelButton* button) { OnEnter(Pressing(button)); }
void CalvexWindow::PressOnEscape(LabelButton* button) { OnEscape(Pressing(button)); }

void CalvexWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A full-size window takes the focus itself before its field does, so that a screen reader
  // says the window's name and prompt, then the field's. Given the field at once, the reader took
  // the caret event that the field sent when it was built for the focus, and said nothing.
  if (kind_ == WindowKind::Child) setFocus(Qt::OtherFocusReason);
  // Not as by Tab: a text box given the focus by Tab selects its text, and the first key would
  // replace a prompt such as "r = ".
  if (first_focus_) first_focus_->setFocus(Qt::OtherFocusReason);
}

void CalvexWindow::setVisible(bool visible) {
  // Asked before the window goes: once hidden it no longer counts as the active one.
  const bool gives_back_keyboard = !visible && isVisible() && isActiveWindow() &&
                                   (kind_ == WindowKind::Dialog || kind_ == WindowKind::Tool);
  QWidget::setVisible(visible);
  if (gives_back_keyboard) ReturnKeyboard(opener_);
}

void CalvexWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (on_escape_) {
      on_escape_();
      return;
    }
    if (kind_ == WindowKind::Tool) {
      close();
      return;
    }
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && on_enter_ && !event->isAutoRepeat()) {
    on_enter_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CalvexWindow::FollowFrameWidth(QWidget* bar, QWidget* close_label, int close_from_right) {
  // A child window lies in the frame's client area, which is as wide as the frame.
  const double frame_width = Twips(window()->width());
  bar->resize(Px(frame_width), bar->height());
  close_label->move(Px(frame_width - close_from_right), close_label->y());
}

void CalvexWindow::PlaceOnTop() {
  // Keeps the window's rectangle and brings it to the top of the window order, without making it
  // a topmost window; the registry shows it right after its load.
  raise();
}

}  // namespace calvex
