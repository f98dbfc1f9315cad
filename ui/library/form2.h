#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include "store/store.h"
#include "ui/shell/controls.h"
#include "ui/shell/window.h"

namespace calvex {

class Form1;

// The review window: the four fields of one entry, stored as new or over the selected entry.
class Form2 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Form2(Windows& windows);

  // Switches to the editing state: cont1 hidden, cont2 shown at 560.
  void SetEditing();

  // Stores the fields as a new entry at the library window's next free entry number; ends
  // silently at the first failing step (a full library among them), keeping the steps done.
  void SaveNewEntry();
  // Stores the fields over the library window's selected entry; ends silently like SaveNewEntry.
  void SaveEditedEntry();

  // Keeps the top bar across the frame and "Cancel" at its right end.
  void Resized() override;

  QWidget* Picture2 = nullptr;      // top bar
  LabelButton* cont1 = nullptr;     // "Continue": stores a new entry
  LabelButton* cont2 = nullptr;     // "Continue": stores the edited entry
  LabelButton* closeme = nullptr;   // "Cancel"
  QLineEdit* Text1 = nullptr;       // name
  QLineEdit* Text6 = nullptr;       // description
  QLineEdit* Text2 = nullptr;       // equation
  QPlainTextEdit* Text3 = nullptr;  // variable lines
  PictureButton* Image14 = nullptr;

 private:
  // Shows the fields in the library window as they stand, loading it when it is not loaded.
  Form1& ShowFieldsInLibrary();
  // Sets the caption of the library window's title label n; throws when there is no such label,
  // as for 16 when the library is full.
  void SetTitleInLibrary(Form1& library, int n);
  // The record the fields make.
  EquationRecord Record() const;
};

}  // namespace calvex
