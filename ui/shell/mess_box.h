#pragma once

#include "ui/shell/controls.h"
#include "ui/shell/window.h"

namespace calvex {

// The wizard's message box: a borderless dialog with a message and "Close", which shows the
// wizard again.
class MessBox : public CalvexWindow {
  Q_OBJECT
 public:
  explicit MessBox(Windows& windows);

  QLabel* lblMessage;
  LabelButton* lblClear;
};

}  // namespace calvex
