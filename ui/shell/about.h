#pragma once

#include "ui/shell/window.h"

namespace calvex {

// The about window: the product's name, version, the maker's notice and web address.
class frmAbout : public CalvexWindow {
  Q_OBJECT
 public:
  explicit frmAbout(Windows& windows);
};

}  // namespace calvex
