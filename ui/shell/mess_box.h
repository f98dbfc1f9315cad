#pragma once

#include <functional>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The wizard's message box: a borderless dialog with a message and "Close", which runs the close
// handling its opener gave (the wizard shows itself again) and unloads the box.
class MessBox : public CalvexWindow {
  Q_OBJECT
 public:
  explicit MessBox(Windows& windows);

  // Runs when "Close" is clicked, before the box is unloaded.
  void OnClose(std::function<void()> handler) { on_close_ = std::move(handler); }

  QLabel* lblMessage;
  LabelButton* lblClear;

 private:
  std::function<void()> on_close_;
};

}  // namespace calvex
