#pragma once

#include "ui/toolkit/window.h"

namespace calvex {

// The help windows, one per full-size window, each opened by that window's "Quick Help" picture.
class Help1 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Help1(Windows& windows);
};

class Start : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Start(Windows& windows);
};

class frmSimple : public CalvexWindow {
  Q_OBJECT
 public:
  explicit frmSimple(Windows& windows);
};

class WizHelp : public CalvexWindow {
  Q_OBJECT
 public:
  explicit WizHelp(Windows& windows);
  void Load() override;
};

}  // namespace calvex
