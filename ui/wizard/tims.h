#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// Turns an equation written with letters into one "name = " line per operand, lines separated by
// CR LF: blanks, brackets, function names and the root letter go, every operator starts a new
// line. Never fails; an empty equation gives the single line " = ".
QString BuildVariableList(const QString& equation);

// The naming dialog: asks in four screens for the name, the description, the equation with
// letters and the variable lines, and fills the review window's fields as it goes.
class tims : public CalvexWindow {
  Q_OBJECT
 public:
  explicit tims(Windows& windows);

  // The screen on show, 1 to 4.
  int DialogStage = 1;

  QWidget* lblTop = nullptr;
  QLabel* lblStuff = nullptr;       // the prompt
  LabelButton* Label1 = nullptr;    // "Cancel"
  QLineEdit* Text1 = nullptr;       // name, description, equation with letters
  QLabel* lbl22 = nullptr;          // the equation being described
  QLabel* lblEx = nullptr;          // the example of an equation with letters
  LabelButton* lblClear = nullptr;  // "Next"
  QPlainTextEdit* Text2 = nullptr;  // the variable lines

 private:
  void Next();
  void Cancel();
  void NameField();
};

}  // namespace calvex
