#include <malloc.h>

#include <QApplication>

#include "app/command_line.h"
#include "store/store.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/startup.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/guard.h"

int main(int argc, char* argv[]) {
  // The arguments are read before Qt connects to a display, so that --help, --version and a
  // wrong argument work without one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const calvex::CommandLine command_line = calvex::ReadCommandLine(arguments);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const std::optional<int> status = calvex::CheckForDisplay(command_line)) return *status;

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
