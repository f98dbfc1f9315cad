#include "ui/shell/windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ui/shell/main_frame.h"
#include "ui/toolkit/guard.h"

namespace calvex {

Windows::Windows()
    : engine_([](std::string_view text, std::string_view title) {
        ShowMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
      }) {}

Windows::~Windows() {
  for (auto& [type, window] : loaded_) delete window.data();
  delete frame_.data();
}

MDIForm1& Windows::Frame() {
  if (frame_.isNull()) frame_ = new MDIForm1(*this);
  return *frame_;
}

QWidget& Windows::ClientArea() { return Frame().ClientArea(); }

CalvexWindow* Windows::Find(std::type_index type) const {
  auto it = loaded_.find(type);
  return it == loaded_.end() ? nullptr : it->second.data();
}

void Windows::Adopt(std::type_index type, CalvexWindow* window) {
  loaded_[type] = window;
  if (window->Kind() == WindowKind::Child) {
    QWidget& client = ClientArea();
    window->setParent(&client);
    window->setGeometry(client.rect());
  }
  // A load has no failure handling of its own: a failure stops the program with its description.
  RunOrStop([window] { window->Load(); });
  if (window->Kind() == WindowKind::Child) {
    // A child window shows as soon as it is loaded, and brings up the frame with it.
    window->Resized();
    Uncover(*window);
    Frame().show();
  }
}

void Windows::Uncover(CalvexWindow& front) {
  std::erase_if(children_, [&front](const QPointer<CalvexWindow>& child) {
    return child.isNull() || child == &front;
  });
  children_.push_back(&front);
  // Shown first, so that the focus of a window going behind it moves into it, not elsewhere.
  front.show();
  front.raise();
  for (const QPointer<CalvexWindow>& covered : children_) {
    if (covered != &front) covered->hide();
  }
}

void Windows::Present(CalvexWindow& window) {
  if (window.Kind() == WindowKind::Dialog || window.Kind() == WindowKind::Tool) {
    if (!window.property("placed").toBool()) {
      // Centred on the screen the first time it is shown.
      QScreen* screen = HasFrame() ? Frame().screen() : QGuiApplication::primaryScreen();
      QRect area = screen->availableGeometry();
      QRect box = window.frameGeometry();
      box.moveCenter(area.center());
      window.move(box.topLeft());
      window.setProperty("placed", true);
    }
  }
  if (window.Kind() == WindowKind::Child) {
    Frame().show();
    Uncover(window);
  } else {
    // The window that has the keyboard now gets it back when this one closes.
    if (!window.isVisible()) window.SetOpener(QApplication::activeWindow());
    window.show();
    window.raise();
  }
  window.activateWindow();
}

void Windows::Discard(std::type_index type) {
  auto it = loaded_.find(type);
  if (it == loaded_.end()) return;
  QPointer<CalvexWindow> window = it->second;
  loaded_.erase(it);
  if (window.isNull()) return;
  window->Unload();
  if (window.isNull()) return;
  window->hide();
  window->setObjectName(QString());
  window->deleteLater();
  if (window->Kind() != WindowKind::Child) return;
  // The window it covered, if any, comes back to the front as it was left.
  const bool was_front = !children_.empty() && children_.back() == window;
  std::erase_if(children_, [&window](const QPointer<CalvexWindow>& child) {
    return child.isNull() || child == window;
  });
  if (was_front && !children_.empty()) Uncover(*children_.back());
}

void Windows::UnloadAll() {
  // Child windows and dialogs first, each running its own unload handling.
  while (!loaded_.empty()) Discard(loaded_.begin()->first);
  if (!frame_.isNull()) {
    frame_->hide();
    frame_->deleteLater();
  }
}

}  // namespace calvex
