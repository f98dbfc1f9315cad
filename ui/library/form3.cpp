#include "ui/library/form3.h"

#include <utility>

#include "store/store.h"
#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"

namespace calvex {

namespace {

constexpr Control kForm3[] = {
    {"Picture2", Kind::Panel, 0, 0, 4455, 495, "", {.back = kBarGrey}},
    {"Line1", Kind::Line, 0, 720, 0, 0, "", {.text = kDialogBlue}, "", "Picture2"},
    {"Line2", Kind::Line, 0, 0, 4440, 0, "", {.text = kDialogBlue}, "", "Picture2"},
    {"Label9", Kind::Label, 240, 120, 615, 375, "Calvex", kDialogTextLook, "", "Picture2"},
    {"Label3", Kind::Label, 240, 840, 4095, 495, "Are you sure you want to delete this record?",
     kDialogTextLook},
    {"Label1", Kind::LabelButton, 1440, 1560, 1095, 345, "Delete", kButtonLook, "Delete record"},
    {"Label2", Kind::LabelButton, 2880, 1560, 1095, 345, "Cancel", kButtonLook, "Cancel action"},
};

}  // namespace

Form3::Form3(Windows& windows) : CalvexWindow(windows, WindowKind::Dialog, "Form3", 4470, 2025) {
  BuildControls(this, kForm3);
  Picture2 = Child(this, "Picture2");
  Label1 = Child<LabelButton>(this, "Label1");
  Label2 = Child<LabelButton>(this, "Label2");
  MakeDragHandle(Picture2, this);
  setAccessibleName(QStringLiteral("Calvex"));
  setAccessibleDescription(QStringLiteral("Are you sure you want to delete this record?"));
  // Escape drops the deletion; Enter deletes only from "Delete" itself, so the focus starts on
  // "Cancel".
  PressOnEscape(Label2);
  FocusFirst(Label2);

  // Confirming has no recovery: a failed copy or removal stops the program with its description.
  connect(Label1, &LabelButton::clicked, this, [this] {
    QString unsynced;
    RunOrStop([this, &unsynced] {
      // The dialog does not block: an entry stored or edited meanwhile must survive, so a library
      // that changed since the copy was made gets a copy made afresh from it.
      if (const std::vector<EquationRecord> now = ReadAllRecords(); now != library_) {
        // The copy's folder is synced again by the commit, which tells if that fails.
        RunKeepingUnsynced([&] { WriteDeletionCopy(selected_, NextFreeEntry(now) - 1); }, {});
      }
      unsynced = RunKeepingUnsynced(CommitDeletion, QStringLiteral("The entry was deleted"));
      // A library window opened meanwhile shows the list as it was: it is read afresh.
      Windows& w = this->windows();
      w.Unload<Form1>();
      w.Show<Form1>();
      // A new entry that waited for the room comes back to the front, ready for Continue.
      if (w.IsLoaded<Form2>() && w.Get<Form2>().Adding()) w.Show<Form2>();
      w.Unload<Form3>();
    });
    TellUnsynced(unsynced);
  });
  connect(Label2, &LabelButton::clicked, this, [this] {
    RunOrStop([this] {
      this->windows().Show<Form1>();
      this->windows().Unload<Form3>();
    });
  });
}

void Form3::Remember(int selected, std::vector<EquationRecord> library) {
  selected_ = selected;
  library_ = std::move(library);
}

}  // namespace calvex
