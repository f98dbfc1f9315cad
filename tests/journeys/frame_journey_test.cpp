// The frame as a person meets it: the first start, moving the frame and a dialog by their
// strips, minimising and closing.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/journeys/journey.h"

namespace journeys {
namespace {

namespace fs = std::filesystem;

using JourneyFrame = Journey;

// A first run makes the data folder with its empty marker and, with no library yet, opens the
// wizard in the middle of the screen; all three navigation labels are still idle.
TEST_F(JourneyFrame, FirstRunMakesTheFolderAndOpensTheWizard) {
  ASSERT_FALSE(fs::exists(DataFolder()));
  StartCalvex();

  const QRect frame = FrameRect();
  EXPECT_EQ(frame.size(), QSize(frame::kWidth / kTwipsPerPixel, frame::kHeight / kTwipsPerPixel));
  EXPECT_EQ(frame.topLeft(), QPoint((kScreen.width() - frame.width()) / 2,
                                    (kScreen.height() - frame.height()) / 2));
  EXPECT_EQ(ReadDataFile("DLM.txt"), "");
  EXPECT_FALSE(ReadDataFile("evate.txt")) << "no library is written before an entry is stored";

  const QImage shot = desk().Screenshot("first-run");
  for (const Spot& label : {frame::kLibrary, frame::kNewEquation, frame::kSimplifyEquation}) {
    EXPECT_EQ(CountPixels(shot, PixelRect(frame.topLeft(), label), kMenuActive), 0);
    EXPECT_GT(CountPixels(shot, PixelRect(frame.topLeft(), label), kMenuIdle), 20);
  }
  // The wizard: its first question in navy, and a field that takes digits but no letter.
  EXPECT_GT(CountPixels(shot, PixelRect(ChildOrigin(), wizard::kQuestion), kNavy), 50);
  desk().Click(InChild(wizard::kField));
  desk().Type("12a");
  EXPECT_EQ(ReadBox(InChild(wizard::kField), "12"), "12");
}

// The frame asks any window manager for no title bar and no border, and for a size that cannot
// change: the strip is the only way to move, minimise and close it.
TEST_F(JourneyFrame, TheFrameAsksForNoDecorationAndAFixedSize) {
  StartCalvex();
  // Motif hints: flags, functions, decorations, ...; flag 2 says the decorations field counts.
  const std::string motif = desk().Property(FrameId(), "_MOTIF_WM_HINTS");
  std::vector<unsigned long> fields;
  std::istringstream values(motif.substr(motif.find('=') + 1));
  for (std::string value; std::getline(values, value, ',');) {
    fields.push_back(std::stoul(value, nullptr, 16));
  }
  ASSERT_GE(fields.size(), 3u) << motif;
  EXPECT_TRUE(fields[0] & 2) << motif;
  EXPECT_EQ(fields[2], 0u) << "the frame asks for decorations: " << motif;
  const std::string sizes = desk().Property(FrameId(), "WM_NORMAL_HINTS");
  EXPECT_NE(sizes.find("minimum size: 620 by 404"), std::string::npos) << sizes;
  EXPECT_NE(sizes.find("maximum size: 620 by 404"), std::string::npos) << sizes;
}

// Each navigation label opens its window and alone takes the active colour.
TEST_F(JourneyFrame, NavigationLabelsOpenTheirWindowsAndMarkThemselves) {
  SeedLibrary(kWorkedExample.Bytes());
  StartCalvex();
  const QPoint strip = FrameRect().topLeft();
  const Spot labels[] = {frame::kLibrary, frame::kNewEquation, frame::kSimplifyEquation};
  // Which label is active (-1: none), then where each window shows itself.
  const auto active_label = [&](const QImage& shot) {
    int active = -1;
    for (int i = 0; i < 3; ++i) {
      if (CountPixels(shot, PixelRect(strip, labels[i]), kMenuActive) > 20) {
        active = active == -1 ? i : 99;
      }
    }
    return active;
  };
  const auto library_shown = [&](const QImage& shot) {
    return CountPixels(shot, PixelRect(ChildOrigin(), library::kSideBar),
                       library::kSideBarColour, 0) > 10000;
  };
  const auto wizard_shown = [&](const QImage& shot) {
    return CountPixels(shot, PixelRect(ChildOrigin(), wizard::kQuestionStart), kNavy) > 20;
  };

  QImage shot = desk().Screenshot("start");
  EXPECT_EQ(active_label(shot), -1) << "a label is active at start-up";
  EXPECT_TRUE(library_shown(shot)) << "with a library, start-up shows the library window";

  struct Step {
    const char* label;
    int index;
    bool library;
    bool wizard;
  };
  for (const Step& step : {Step{"New Equation", 1, false, true},
                           Step{"Simplify Equation", 2, false, false},
                           Step{"Library", 0, true, false}}) {
    SCOPED_TRACE(step.label);
    desk().Click(Aim(strip, labels[step.index]));
    EXPECT_TRUE(WaitUntil([&] {
      shot = desk().Screenshot(step.label);
      return active_label(shot) == step.index;
    })) << "active label: " << active_label(shot);
    EXPECT_EQ(library_shown(shot), step.library);
    EXPECT_EQ(wizard_shown(shot), step.wizard);
  }
  // The simplify window was the one between: its field takes brackets, which the wizard refuses.
  desk().Click(Aim(strip, frame::kSimplifyEquation));
  desk().Click(InChild(simplify::kField));
  desk().Type("(2)");
  EXPECT_EQ(ReadBox(InChild(simplify::kField), "(2)"), "(2)");
}

// The strip moves the frame with the left button alone and the pointer keeps its place on the
// strip; a drag with the right button moves nothing.
TEST_F(JourneyFrame, TheStripDragsTheFrameWithTheLeftButtonOnly) {
  StartCalvex();
  const QRect start = FrameRect();
  const QPoint grip = InFrame(frame::kBareStrip);

  desk().MoveTo(grip);
  desk().Press(3);
  desk().Glide(grip, grip + QPoint(-150, 90));
  desk().Release(3);
  // Then a left drag from the same place: only its own motion may show in the end.
  desk().MoveTo(grip);
  desk().Press(1);
  desk().Glide(grip, grip + QPoint(120, -60));
  desk().Release(1);

  const QPoint want = start.topLeft() + QPoint(120, -60);
  QPoint now;
  EXPECT_TRUE(WaitUntil([&] { return (now = FrameRect().topLeft()) == want; }))
      << "the frame is at " << now.x() << "," << now.y() << ", expected " << want.x() << ","
      << want.y();
  EXPECT_EQ(FrameRect().size(), start.size());
  // The frame's strip followed the pointer: the grip is again under it.
  EXPECT_EQ(InFrame(frame::kBareStrip), grip + QPoint(120, -60));
}

// A dialog is dragged by its own strip with the left button alone. The wizard's bracket message
// is the dialog at hand: typing a bracket hides the wizard and shows it; closing it brings the
// wizard back with its field as it was.
TEST_F(JourneyFrame, ADialogDragsByItsStripWithTheLeftButtonOnly) {
  StartCalvex();
  desk().Click(InChild(wizard::kField));
  desk().Type("7 + (");
  const std::optional<WindowBox> box = WaitForDialog(message::kWidth, message::kHeight);
  ASSERT_TRUE(box) << "no message box after typing a bracket";
  EXPECT_GT(WaitForColour(PixelRect(ChildOrigin(), wizard::kQuestion), kBarGrey, 1000,
                          "wizard-hidden"),
            1000)
      << "the wizard stays visible behind its message";

  const QPoint grip = Aim(box->rect.topLeft(), message::kStrip);
  desk().MoveTo(grip);
  desk().Press(3);
  desk().Glide(grip, grip + QPoint(80, 80));
  desk().Release(3);
  desk().MoveTo(grip);
  desk().Press(1);
  desk().Glide(grip, grip + QPoint(-200, 150));
  desk().Release(1);

  const QPoint want = box->rect.topLeft() + QPoint(-200, 150);
  QPoint now;
  EXPECT_TRUE(WaitUntil([&] { return (now = desk().Geometry(box->id)->topLeft()) == want; }))
      << "the message box is at " << now.x() << "," << now.y() << ", expected " << want.x() << ","
      << want.y();

  desk().Click(Aim(want, message::kClose));
  EXPECT_TRUE(desk().WaitUntilHidden(box->id));
  EXPECT_EQ(ReadBox(InChild(wizard::kField), "7 + "), "7 + ");
}

// "_" asks the window system to minimise the frame. Without a window manager on this display the
// journey does what one would (hide the frame); a second start then brings the running copy
// back instead of running twice, and "X" ends it.
TEST_F(JourneyFrame, MinimiseHidesTheFrameAndASecondStartBringsItBack) {
  StartCalvex();
  wm_requests_ = std::make_unique<WindowManagerRequests>(desk().Display());
  desk().Click(InFrame(frame::kMinimise));
  ASSERT_TRUE(wm_requests_->WaitForIconifyRequest(FrameId()))
      << "no request to minimise the frame reached the window system";

  desk().Unmap(FrameId());
  ASSERT_TRUE(desk().WaitUntilHidden(FrameId()));
  ASSERT_TRUE(CalvexRunning()) << "minimising ended the program";

  EXPECT_EQ(RunSecondCopy(), 0) << "the second copy did not hand over and end";
  const std::optional<WindowId> again = desk().WaitForTitle("Kelvodanware Calvex");
  ASSERT_TRUE(again) << "the frame did not come back";
  EXPECT_EQ(*again, FrameId()) << "a new frame showed instead of the running one";

  desk().Click(InFrame(frame::kClose));
  int exit_code = -1;
  ASSERT_TRUE(CalvexEnded(&exit_code));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(NoCalvexLeft());
}

// "X" ends the program even with a dialog of it open, and leaves no process behind.
TEST_F(JourneyFrame, CloseEndsTheProgramWithItsDialogs) {
  StartCalvex();
  desk().Click(InChild(wizard::kField));
  desk().Type("(");
  const std::optional<WindowBox> box = WaitForDialog(message::kWidth, message::kHeight);
  ASSERT_TRUE(box);

  desk().Click(InFrame(frame::kClose));
  int exit_code = -1;
  ASSERT_TRUE(CalvexEnded(&exit_code)) << "Calvex still runs after \"X\"";
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(NoCalvexLeft());
  EXPECT_TRUE(desk().VisibleWindows("Calvex").empty());
}

}  // namespace
}  // namespace journeys
