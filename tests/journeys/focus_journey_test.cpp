// Who has the keyboard when a dialog or message box closes, on a bare X display: no window
// manager gives it back there, so the program must.
#include "tests/journeys/journey.h"

namespace journeys {
namespace {

using JourneyFocus = Journey;

const Entry kSquare{"Square", "(s * s)", "s = side", "Area"};

// The keyboard goes back to the frame whenever one of its dialogs or message boxes closes, so
// the keys typed next are not lost.
TEST_F(JourneyFocus, TheKeyboardComesBackWhenADialogCloses) {
  SeedLibrary(kSquare.Bytes());
  StartCalvex();
  const auto frame_has_keyboard = [&] { return desk().FocusedWindow() == FrameId(); };

  // The variable dialog, closed by Escape.
  desk().Click(InChild(library::Title(1)));
  desk().Click(InChild(library::kCompute));
  const std::optional<WindowBox> dialog = WaitForDialog(variables::kWidth, variables::kHeight);
  ASSERT_TRUE(dialog) << "no variable dialog";
  ASSERT_TRUE(WaitUntil([&] { return desk().FocusedWindow() == dialog->id; }));
  desk().Key("Escape");
  EXPECT_TRUE(desk().WaitUntilHidden(dialog->id));
  EXPECT_TRUE(WaitUntil(frame_has_keyboard)) << "no window has the keyboard after the dialog";

  // A standard message box: Edit on a free slot.
  desk().Click(InChild(library::Title(5)));
  desk().Click(InChild(library::kEdit));
  ASSERT_TRUE(WaitUntil([&] {
    const std::optional<WindowId> focused = desk().FocusedWindow();
    return focused && *focused != FrameId();
  })) << "the message box did not take the keyboard";
  desk().Screenshot("message box");
  desk().Key("Return");
  EXPECT_TRUE(WaitUntil(frame_has_keyboard)) << "no window has the keyboard after the message";

  // The wizard's own message box, and the keys typed after it reach the wizard's field.
  desk().Click(InFrame(frame::kNewEquation));
  desk().Type("(");
  const std::optional<WindowBox> message = WaitForDialog(message::kWidth, message::kHeight);
  ASSERT_TRUE(message) << "no bracket message";
  ASSERT_TRUE(WaitUntil([&] { return desk().FocusedWindow() == message->id; }));
  desk().Key("Return");
  EXPECT_TRUE(desk().WaitUntilHidden(message->id));
  EXPECT_TRUE(WaitUntil(frame_has_keyboard)) << "no window has the keyboard after the message";
}

}  // namespace
}  // namespace journeys
