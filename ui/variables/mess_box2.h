#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <vector>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

class QPlainTextEdit;

namespace calvex {

// The variable lines a text box holds, one per line break however the box wraps them on screen:
// a long line is one variable, not a second one without a name. An empty box holds one empty line.
QStringList VariableLines(const QPlainTextEdit& box);

// The variable-entry dialog: asks for a value for each variable line of the library window's
// equation in turn, puts the values into the equation text and shows the engine's answer.
class MessBox2 : public CalvexWindow {
  Q_OBJECT
 public:
  // The dialog starts with nine variable slots; each variable line beyond them gets one more.
  static constexpr int kSlots = 9;

  explicit MessBox2(Windows& windows);

  // Reads the equation and the variable lines from the library window (loading it if needed).
  void Load() override;

  // Puts the equation with the values put in through the engine; the answer replaces the entry box.
  void ComputeEntered();

  // Variable slot i, Text1(i); slots beyond the ninth exist only when the equation has more lines.
  QLineEdit* Text1(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
  int SlotCount() const { return static_cast<int>(slots_.size()); }

  int VariableCount = 0;
  int ValuesTaken = 0;
  QString FormulaText;

  QWidget* lblTop = nullptr;
  QLabel* lblMessage = nullptr;     // title, later the stored equation
  LabelButton* lblClear = nullptr;  // "Cancel"
  QLabel* Label2 = nullptr;         // the equation with the values put in
  QLineEdit* Text2 = nullptr;       // entry box
  QLineEdit* Text4 = nullptr;       // result box
  LabelButton* Label1 = nullptr;    // "Next", later "Done"
  LabelButton* send = nullptr;      // "Simplify"
  PictureButton* Image1 = nullptr;

 private:
  void AddSlot();
  void KeepEqualsSign();
  // Accepts the entry as the next value; the last one computes the result.
  void TakeValue();
  // Gives the entry box the name of the variable it asks for.
  void NameEntry();
  // A value of "?" asks for that variable to be found: once the other values are in, the dialog
  // asks for the wanted result and finds the value that gives it.
  void AskForResult();
  void FindUnknown();
  // Shows the dialog's finished state: the answer in the result box, "Done" and "Simplify".
  void ShowFinished();
  void NextOrDone();
  void HandOverToSimplify();

  std::vector<QLineEdit*> slots_;
  QString unknown_;             // the variable to find, when one was given "?"
  bool asking_result_ = false;  // the entry box asks for the wanted result
};

}  // namespace calvex
