#pragma once

#include <QLineEdit>
#include <QString>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The edit-step dialog of the wizard: its "Done" replaces the old row text in every row.
class Step2 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Step2(Windows& windows);

  // The text of the row whose edit link was clicked last; "Done" replaces it.
  QString OldStepText;

  QWidget* lblTop = nullptr;
  LabelButton* lblDone = nullptr;  // "Done"
  QLineEdit* Text1 = nullptr;      // the row's new text

 private:
  void Done();
};

}  // namespace calvex
