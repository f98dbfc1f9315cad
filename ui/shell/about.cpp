#include "ui/shell/about.h"

namespace calvex {

frmAbout::frmAbout(Windows& windows) : CalvexWindow(windows, WindowKind::Tool, "frmAbout", 7110, 4395) {
  setWindowTitle(QStringLiteral("Kelvodanware Calvex"));
}

}  // namespace calvex
