#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>
#include <optional>

#include "store/store.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The library window: titles of the stored equations and the fields of the one picked.
class Form1 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Form1(Windows& windows);

  // Reads the library into the fifteen title labels and computes the next free entry number;
  // a failure stops the program.
  void Load() override;
  // Closes the variable-entry dialog, which works on this window's equation.
  void Unload() override;
  // Keeps the top bar across the frame and "Close" at its right end.
  void Resized() override;

  // Selects record number n (1 to 15): reads it afresh and shows its fields; a failure stops the
  // program.
  void SelectTitle(int n);

  // The selected entry number in Text2 and the next free entry number in box1, rounded to whole
  // numbers; throw ConversionError or OverflowError when the box holds no number.
  int SelectedEntry() const;
  int NextFree() const;

  QWidget* Picture2 = nullptr;         // top bar
  QWidget* Picture1 = nullptr;         // side bar of titles
  LabelButton* Label3 = nullptr;       // "Edit"
  LabelButton* deleteme = nullptr;     // "Delete"
  LabelButton* newer = nullptr;        // "Compute"
  LabelButton* closeme = nullptr;      // "Close"
  std::array<LabelButton*, 15> lbl{};  // lbl1 to lbl15 at lbl[0] to lbl[14]
  QLabel* nLbl = nullptr;
  QLabel* desc = nullptr;
  QLineEdit* bormula = nullptr;
  QPlainTextEdit* ident1 = nullptr;
  QLineEdit* Text2 = nullptr;  // selected entry number
  QLineEdit* box1 = nullptr;   // next free entry number
  PictureButton* Image14 = nullptr;

 private:
  void OrderTab();
  void Compute();
  // The record the selected title was read from; the review window keeps its unchanged fields.
  std::optional<EquationRecord> shown_;
  void Edit();
  void Delete();
  void Close();
};

// Shows variable lines, stored separated by CR LF, as the lines of a text box.
QString VariableLinesForDisplay(const QString& stored);
// Turns the lines of a text box back into variable lines separated by CR LF, as they are stored.
QString VariableLinesForStorage(const QString& shown);
// The lines of a text box separated by "\n", every character as it stands (toPlainText would turn
// no-break spaces into blanks).
QString BoxLines(const QPlainTextEdit& box);
QString DocumentLines(const QTextDocument& document);
// The lines a text box shows for stored variable lines, as BoxLines reads them back.
QString VariableLinesAsShown(const QString& stored);

}  // namespace calvex
