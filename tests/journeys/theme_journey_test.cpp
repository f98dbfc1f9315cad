// The design's colours under a dark desktop theme, as Qt takes it from GTK.
#include <QLibraryInfo>
#include <filesystem>

#include "tests/journeys/journey.h"

namespace journeys {
namespace {

using JourneyTheme = Journey;

const Entry kSquare{"Square", "(s * s)", "s = side", "Area"};

// Under GTK's dark Adwaita theme, through Qt's gtk3 platform theme, the variable dialog's Next
// stays black on its white face: no colour of the design comes from the desktop's palette.
TEST_F(JourneyTheme, DialogButtonsKeepTheDesignsLookUnderADarkTheme) {
  const std::filesystem::path plugin =
      QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platformthemes/libqgtk3.so";
  if (!std::filesystem::exists(plugin)) GTEST_SKIP() << "qt6-gtk-platformtheme is not installed";
  SeedLibrary(kSquare.Bytes());
  StartCalvex({{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "Adwaita:dark"}});
  desk().Click(InChild(library::Title(1)));
  desk().Click(InChild(library::kCompute));
  const std::optional<WindowBox> dialog = WaitForDialog(variables::kWidth, variables::kHeight);
  ASSERT_TRUE(dialog) << "no variable dialog";
  // Inside the button's border: its face and its caption.
  const QRect next = PixelRect(dialog->rect.topLeft(), variables::kNext).adjusted(2, 2, -2, -2);
  const QImage shot = desk().Screenshot("dark theme");
  EXPECT_GT(CountPixels(shot, next, qRgb(255, 255, 255), 0), next.width() * next.height() / 2)
      << "the face is not white";
  EXPECT_GT(CountPixels(shot, next, qRgb(0, 0, 0), 60), 15) << "the caption is not black";
}

}  // namespace
}  // namespace journeys
