#pragma once

#include <QUrl>
#include <functional>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// Opens a web address in the user's default browser; returns false when it could not.
using UrlOpener = std::function<bool(const QUrl& address)>;
// Replaces how addresses are opened (tests observe instead of starting a browser); an empty opener
// restores the desktop's.
void SetUrlOpener(UrlOpener opener);
// Opens an http or https address without waiting for the browser; anything else, and an address
// that cannot be opened, is told to the user in a message box.
void OpenWebAddress(const QString& address);

// The about window: the product's name, version, the maker's notice and web address.
class frmAbout : public CalvexWindow {
  Q_OBJECT
 public:
  explicit frmAbout(Windows& windows);
  void Load() override;

  QLabel* Label4 = nullptr;
  LabelButton* Label5 = nullptr;
  PictureButton* Image2 = nullptr;
};

}  // namespace calvex
