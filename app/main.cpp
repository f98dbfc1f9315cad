#include <QApplication>

#include "ui/shell/startup.h"
#include "ui/shell/windows.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Calvex"));
  QApplication::setApplicationDisplayName(QStringLiteral("Calvex"));
  QApplication::setDesktopFileName(QStringLiteral("calvex"));
  calvex::Windows windows;
  if (!calvex::StartUp(windows)) return 1;
  return QApplication::exec();
}
