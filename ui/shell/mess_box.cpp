/*
 * Builds the message dialog from its control table and makes the grey top bar drag the window. It
 * also makes "Close" the button that Enter and Escape press and that takes focus first.
 */
#include "ui/shell/mess_box.h"

#include "ui/shell/windows.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"

namespace calvex {

namespace {
constexpr Look kMessageLook{"Arial", 9.75, false, false, kWhite, kTransparent, kCentre, false};

constexpr Control kMessBox[] = {
    {"lblTop", Kind::Panel, 0, 0, 9255, 495, "", {.back = kBarGrey}},
    {"Label9", Kind::Label, 240, 120, 615, 375, "Calvex", kDialogTextLook, "", "lblTop"},
    {"lblMessage", Kind::Label, 240, 960, 4095, 255, "MessageBox", kMessageLook},
    {"lblClear", Kind::LabelButton, 3480, 1560, 855, 345, "Close", kButtonLook, "Clear All"},
};
}  // namespace

MessBox::MessBox(Windows& windows)
    : CalvexWindow(windows, WindowKind::Dialog, "MessBox", 4560, 2040) {
  BuildControls(this, kMessBox);
  lblMessage = Child<QLabel>(this, "lblMessage");
  lblClear = Child<LabelButton>(this, "lblClear");
  MakeDragHandle(Child(this, "lblTop"), this);
  setAccessibleName(QStringLiteral("Calvex"));
  PressOnEnter(lblClear);
  PressOnEscape(lblClear);
  FocusFirst(lblClear);
  connect(lblClear, &LabelButton::clicked, this, [this] {
    RunOrStop([this] {
      // The opener's handler, when one was set, runs before the unload, so the box is still loaded
      // while it runs; with none set, "Close" only unloads the box.
      if (on_close_) on_close_();
      this->windows().Unload<MessBox>();
    });
  });
}

}  // namespace calvex
