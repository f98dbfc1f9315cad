#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <array>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The simplify window: evaluates an expression one bracket group at a time, innermost first, and
// shows each group with its answer in up to six numbered rows.
class Hlib : public CalvexWindow {
  Q_OBJECT
 public:
  static constexpr int kRows = 6;

  explicit Hlib(Windows& windows);

  // Evaluates the typed text group by group into the rows, from the top; ends silently at the
  // first group that has no numeric answer (rows done so far stay) and always gives Text1 back the
  // typed text. Does nothing when Text1 is empty.
  void ShowSteps();
  // Sets StepValue to the number StepGroup evaluates to; throws when the engine's answer is an
  // error text, an unevaluated rest or empty (after its invalid-character box).
  void EvaluateStep();
  // Closes the window and opens it afresh in its initial state.
  void Clear();
  // Gives the frame's "Simplify Equation" label its idle colour back and closes the window.
  void Close();
  // Puts the keyboard focus into Text1.
  void Activate();
  void Resized() override;

  // The bracket group of the current step, both brackets included, function names as typed.
  QString StepGroup;
  double StepValue = 0;

  QWidget* Picture2 = nullptr;
  LabelButton* newer = nullptr;     // "ShowSteps"
  LabelButton* deleteme = nullptr;  // "Clear"
  LabelButton* closeme = nullptr;   // "Close"
  QLabel* Label7 = nullptr;
  QLineEdit* Text1 = nullptr;  // the expression
  PictureButton* Image2 = nullptr;
  PictureButton* Image14 = nullptr;
  std::array<QLabel*, kRows> lblStep{};
  std::array<FittedLabel*, kRows> lblFormula{};
  std::array<QLabel*, kRows> Label1{};
  std::array<FittedLabel*, kRows> lblAnswer{};
  // Each row read as one line by a screen reader, "Step1: (1+1) = 2"; shown with its row.
  std::array<QWidget*, kRows> StepRow{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Returns how many rows it showed.
  int RunSteps(const QString& typed);
  char32_t FilterKey(char32_t key);
};

}  // namespace calvex
