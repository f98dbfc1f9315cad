#include "ui/wizard/step2.h"

#include "ui/shell/windows.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/key_filter.h"
#include "ui/toolkit/operator_column.h"
#include "ui/wizard/step.h"

namespace calvex {

namespace {

constexpr QRgb kFieldBack = qRgb(254, 249, 235);
constexpr Look kFieldLook{"Arial", 9.75, false, false, kBlack, kFieldBack, kCentre, false};

constexpr Control kStep2[] = {
    {"lblTop", Kind::Panel, 0, 0, 7695, 495, "", {.back = kBarGrey}},
    {"Label9", Kind::Label, 120, 120, 1455, 255, "Edit Step", kDialogTextLook, "", "lblTop"},
    {"Text1", Kind::Text, 360, 960, 3615, 375, "", kFieldLook},
    {"lblDone", Kind::LabelButton, 3240, 1560, 855, 345, "Done", kButtonLook, "Click to Change"},
};

}  // namespace

Step2::Step2(Windows& windows) : CalvexWindow(windows, WindowKind::Dialog, "Step2", 4335, 2085) {
  BuildControls(this, kStep2);
  lblTop = Child(this, "lblTop");
  lblDone = Child<LabelButton>(this, "lblDone");
  Text1 = Child<QLineEdit>(this, "Text1");
  MakeDragHandle(lblTop, this);
  // Unlike the wizard's field, letters and brackets are welcome here: the row is edited as written.
  FilterKeys(Text1, [this](char32_t key) -> char32_t {
    // Enter changes the step, as "Done" does; it never goes into the text.
    if (key == kEnterKey) {
      lblDone->Click();
      return 0;
    }
    if (IsRefusedSign(key)) return Refuse();
    return UpperCase(key);
  });
  setAccessibleName(QStringLiteral("Edit Step"));
  Text1->setAccessibleName(QStringLiteral("Step"));
  // Escape leaves the step as it was.
  OnEscape([this] { RunOrStop([this] { this->windows().Unload<Step2>(); }); });
  FocusFirst(Text1);
  // A failure leaves the dialog open; rows already changed keep their new text.
  connect(lblDone, &LabelButton::clicked, this, [this] { RunSilently([this] { Done(); }); });
}

void Step2::Done() {
  Windows& w = windows();
  // The wizard may have been closed while the dialog stayed open: then there is nothing to change.
  if (w.IsLoaded<Step>() && !OldStepText.isEmpty()) {
    Step& wizard = w.Get<Step>();
    for (int n = 1; n <= Step::kRowCount; ++n) {
      LabelButton* row = wizard.StepText(n);
      row->SetCaption(row->text().replace(OldStepText, Text1->text(), Qt::CaseSensitive));
    }
  }
  w.Unload<Step2>();
}

}  // namespace calvex
