#include "ui/shell/startup.h"

#include "store/store.h"
#include "ui/library/form1.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/guard.h"
#include "ui/wizard/step.h"

namespace calvex {

bool StartUp(Windows& windows) {
  bool library = false;
  try {
    // The folder test fails on the first run, and also for a folder holding no ordinary file.
    if (!DataFileExists(FolderSuffix())) CreateDataFolder();
    library = DataFileExists(LibrarySuffix());
    // One copy runs per data folder (main takes the lock first), so no save of another copy can
    // be under way: what a killed save left behind goes.
    RemoveLeftoverTemporaries();
  } catch (const std::exception& failure) {
    ShowMessage(Describe(failure), QStringLiteral("Calvex"));
    return false;
  }
  windows.Frame();
  if (library) {
    windows.Show<Form1>();
  } else {
    windows.Show<Step>();
  }
  return true;
}

}  // namespace calvex
