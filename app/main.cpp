#include <malloc.h>

#include <QApplication>

#include "store/store.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/startup.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/guard.h"

// calvex-window: the windows, which calvex starts with its words once it has read them and found a
// display (only Qt's own options are left for the application object).
int main(int argc, char* argv[]) {
#ifdef M_ARENA_MAX
  // The threads besides the main one (the display's event reader, D-Bus) allocate little; in the
  // one arena their memory is shared instead of each holding an arena of its own.
  mallopt(M_ARENA_MAX, 1);
#endif
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Calvex"));
  // No display name: Qt would append it to every window title, and the titles are the program's
  // own. The task bar and the menu find the program by its name and its desktop file.
  QApplication::setDesktopFileName(QStringLiteral("io.github.calvex.Calvex"));

  calvex::Windows windows;
  std::unique_ptr<calvex::SingleInstance> instance;
  try {
    instance = std::make_unique<calvex::SingleInstance>(calvex::DataFolder());
  } catch (const std::exception&) {
    // No data folder can be found: the start-up below tells the user.
  }
  if (instance) {
    switch (instance->Acquire()) {
      case calvex::SingleInstance::Outcome::Acquired:
        break;
      case calvex::SingleInstance::Outcome::AnotherRuns:
        instance->AskRunningToShow();
        return 0;
      case calvex::SingleInstance::Outcome::Failed:
        calvex::ShowMessage(instance->Failure(), QStringLiteral("Calvex"));
        return 1;
    }
  }
  if (!calvex::StartUp(windows)) return 1;
  if (instance) {
    instance->OnShowRequest([&windows] {
      calvex::MDIForm1& frame = windows.Frame();
      frame.showNormal();
      frame.raise();
      frame.activateWindow();
    });
  }
  return QApplication::exec();
}
