#pragma once

#include <vector>

#include "store/store.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The confirmation dialog of a deletion: "Delete" replaces the library with the copy that the
// library window built, "Cancel" drops it; either shows the library window again.
class Form3 : public CalvexWindow {
  Q_OBJECT
 public:
  explicit Form3(Windows& windows);

  // Remembers the entry to delete and the library as it was when the copy was made.
  void Remember(int selected, std::vector<EquationRecord> library);

  QWidget* Picture2 = nullptr;    // top strip, drag handle
  LabelButton* Label1 = nullptr;  // "Delete"
  LabelButton* Label2 = nullptr;  // "Cancel"

 private:
  int selected_ = 0;
  std::vector<EquationRecord> library_;
};

}  // namespace calvex
