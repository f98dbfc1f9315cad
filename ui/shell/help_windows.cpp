#include "ui/shell/help_windows.h"

namespace calvex {

Help1::Help1(Windows& windows) : CalvexWindow(windows, WindowKind::Tool, "Help1", 10530, 7710) {
  setWindowTitle(QStringLiteral("Library Help"));
}

Start::Start(Windows& windows) : CalvexWindow(windows, WindowKind::Tool, "Start", 10530, 7710) {
  setWindowTitle(QStringLiteral("Edit Help"));
}

frmSimple::frmSimple(Windows& windows)
    : CalvexWindow(windows, WindowKind::Tool, "frmSimple", 9630, 7665) {
  setWindowTitle(QStringLiteral("Simplify Equation Help"));
}

WizHelp::WizHelp(Windows& windows)
    : CalvexWindow(windows, WindowKind::Tool, "WizHelp", 9075, 7680) {
  setWindowTitle(QStringLiteral("Equation Wizard Help"));
}

}  // namespace calvex
