#pragma once

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The borderless main frame: a dark strip that is title bar and menu at once, above the area that
// holds the full-size child windows.
class MDIForm1 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit MDIForm1(Windows& windows);

  QWidget& ClientArea() { return *client_; }

  // Navigation of the strip: unloads the other full-size windows, colours the labels, then shows
  // its own window.
  void NavigateLibrary();
  void NavigateWizard();
  void NavigateSimplify();

  QWidget* Picture2;
  LabelButton* newer;      // "Library"
  LabelButton* Label3;     // "New Equation"
  LabelButton* lblSimple;  // "Simplify Equation"
  LabelButton* aboutme;
  LabelButton* lblMin;
  LabelButton* closeme;  // "X"

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetMenuColors(QRgb library, QRgb wizard, QRgb simplify);
  void ShowAbout();
  void CloseProgram();

  QWidget* client_;
};

// Width and height of the frame, twips. The frame is 9300 wide; its height gives the child windows
// their full height of 5565 below the 495-high strip, so that the wizard's result box and
// the help pictures in the windows' lower right corners stay visible.
inline constexpr int kFrameWidth = 9300;
inline constexpr int kStripHeight = 495;
inline constexpr int kChildHeight = 5565;
inline constexpr int kFrameHeight = kStripHeight + kChildHeight;

}  // namespace calvex
