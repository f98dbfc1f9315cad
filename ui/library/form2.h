#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>

#include "store/store.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

class Form1;

// The review window: the four fields of one entry, stored as new or over the selected entry.
class Form2 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Form2(Windows& windows);

  // Switches to the editing state: cont1 hidden, cont2 shown at 560.
  void SetEditing();
  // True in the adding state, while the window holds a new entry that exists nowhere else.
  bool Adding() const { return !cont1->isHidden(); }

  // Stores the fields as a new entry at the library window's next free entry number, then shows
  // them in the library window. A text that cannot be stored as shown, a full library or a failed
  // write is told in a message box; nothing is stored or changed then, and this window stays open
  // in front with everything typed.
  void SaveNewEntry();
  // Stores the fields over the library window's selected entry, like SaveNewEntry.
  void SaveEditedEntry();

  // Keeps the top bar across the frame and "Cancel" at its right end.
  void Resized() override;

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  QWidget* Picture2 = nullptr;      // top bar
  LabelButton* cont1 = nullptr;     // "Continue": stores a new entry
  LabelButton* cont2 = nullptr;     // "Continue": stores the edited entry
  LabelButton* closeme = nullptr;   // "Cancel"
  QLineEdit* Text1 = nullptr;       // name
  QLineEdit* Text6 = nullptr;       // description
  QLineEdit* Text2 = nullptr;       // equation
  QPlainTextEdit* Text3 = nullptr;  // variable lines
  PictureButton* Image14 = nullptr;

  // Keeps the entry as it is stored, so that the fields the user leaves as they are go back byte
  // for byte.
  void KeepStored(const EquationRecord& stored);

 private:
  // Why the record cannot be stored as the user sees it (no name, a character Windows-1252 has
  // no byte for, a field longer than the library keeps), or nothing when it can.
  QString StorageRefusal(const EquationRecord& record) const;
  // Tells the user the refusal, if any; true when the record can be stored.
  bool Storable(const EquationRecord& record);
  // Shows the fields in the library window as they stand, loading it when it is not loaded.
  Form1& ShowFieldsInLibrary();
  // Sets the caption of the library window's title label n; throws when there is no such label,
  // as for 16 when the library is full.
  void SetTitleInLibrary(Form1& library, int n);
  // The record the fields make.
  EquationRecord Record() const;

  std::optional<EquationRecord> stored_;
};

}  // namespace calvex
