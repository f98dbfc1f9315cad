// The library as a person uses it, on entries an earlier run left: computing one with a value
// for each variable, following it into the simplify window, editing and deleting entries.
#include <utility>
#include <vector>

#include "tests/journeys/journey.h"

namespace journeys {
namespace {

using JourneyLibrary = Journey;

const Entry kCone{"Cone", "3.14 * r ^2 * (h / 3)", "r = radius\r\nh = height", "Volume"};
const Entry kSquare{"Square", "(s * s)", "s = side", "Area"};

// Whether the title label of record k shows a title.
bool ShowsTitle(const QImage& shot, QPoint child, int k) {
  return InkPixels(shot, PixelRect(child, library::Title(k))) > 20;
}

// A window's title is exactly its own caption: the desktop gets nothing appended to it.
TEST_F(JourneyLibrary, WindowTitlesAreTheirCaptionsAlone) {
  SeedLibrary(kWorkedExample.Bytes());
  StartCalvex();
  desk().Click(InChild(library::kQuickHelp));
  const std::optional<WindowId> help = desk().WaitForTitle("Library Help.*");
  ASSERT_TRUE(help) << "no help window";
  EXPECT_EQ(desk().Property(*help, "_NET_WM_NAME"),
            "_NET_WM_NAME(UTF8_STRING) = \"Library Help\"\n");
}

// The worked example computed from the library: a prompt for each letter, the values put in,
// the engine's answer in the result box; then "Simplify" shows the evaluation group by group.
TEST_F(JourneyLibrary, ComputesAnEntryAndShowsItsSteps) {
  SeedLibrary(kWorkedExample.Bytes());
  StartCalvex();
  desk().Click(InChild(library::Title(1)));
  ASSERT_EQ(ReadBox(InChild(library::kEquation), kWorkedExample.formula), kWorkedExample.formula);

  desk().Click(InChild(library::kCompute));
  const std::optional<WindowBox> entry = WaitForDialog(variables::kWidth, variables::kHeight);
  ASSERT_TRUE(entry) << "no variable-entry dialog after Compute";
  // Its title label is a handle as well as its strip: move it aside before typing.
  const QPoint grip = Aim(entry->rect.topLeft(), variables::kTitle);
  desk().MoveTo(grip);
  desk().Press(1);
  desk().Glide(grip, grip + QPoint(250, -200));
  desk().Release(1);
  const QPoint at = entry->rect.topLeft() + QPoint(250, -200);
  QPoint now;
  ASSERT_TRUE(WaitUntil([&] { return (now = desk().Geometry(entry->id)->topLeft()) == at; }))
      << "the dialog is at " << now.x() << "," << now.y() << " after dragging its title";
  const std::pair<const char*, const char*> values[] = {
      {"a", "12"}, {"b", "11"}, {"c", "18"}, {"d", "14"}};
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    const std::string prompt = std::string(name) + " = ";
    ASSERT_EQ(ReadBox(Aim(at, variables::kEntry), prompt), prompt);
    desk().Key("End");
    desk().Type(value);
    desk().Click(Aim(at, variables::kNext));
  }
  EXPECT_EQ(ReadBox(Aim(at, variables::kEntry), "10.7143"), "10.7143");
  EXPECT_GT(CountPixels(desk().Screenshot("computed"), PixelRect(at, variables::kEquation),
                        variables::kEquationColour),
            20)
      << "the equation with its values is not shown";

  // "Simplify" closes the dialog and the library window and hands the equation with its values
  // to the simplify window.
  desk().Click(Aim(at, variables::kSimplify));
  EXPECT_TRUE(desk().WaitUntilHidden(entry->id));
  const std::string with_values = "(((12 * 11) + 18) / 14)";
  ASSERT_EQ(ReadBox(InChild(simplify::kField), with_values), with_values);
  EXPECT_EQ(CountPixels(desk().Screenshot("handed-over"),
                        PixelRect(FrameRect().topLeft(), frame::kSimplifyEquation), kMenuActive),
            0)
      << "the hand-over changes no label colour";
  desk().Click(InChild(simplify::kShowSteps));

  // Four steps: (12 * 11) = 132, (132 + 18) = 150, (150 / 14) = 10.7143 and the whole,
  // (10.7143) = 10.7143. Odd steps are dark red, even ones dark green; rows 5 and 6 stay hidden.
  const QPoint child = ChildOrigin();
  EXPECT_GT(WaitForColour(PixelRect(child, simplify::Answer(3)), kDarkGreen, 10, "steps"), 10);
  const QImage steps = desk().Screenshot("steps");
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const bool shown = row < 4;
    const QRgb colour = row % 2 == 0 ? kDarkRed : kDarkGreen;
    EXPECT_EQ(CountPixels(steps, PixelRect(child, simplify::StepCaption(row)), kStepBlue) > 10,
              shown);
    EXPECT_EQ(CountPixels(steps, PixelRect(child, simplify::Group(row)), colour) > 10, shown);
    EXPECT_EQ(CountPixels(steps, PixelRect(child, simplify::Answer(row)), colour) > 10, shown);
  }
  // Steps 3 and 4 give the same answer, so their answers read alike; step 1's does not.
  const std::vector<bool> third = InkMask(steps, PixelRect(child, simplify::Answer(2)));
  EXPECT_EQ(InkMask(steps, PixelRect(child, simplify::Answer(3))), third);
  EXPECT_NE(InkMask(steps, PixelRect(child, simplify::Answer(0))), third);
  // The field gets back the text as it was handed over.
  EXPECT_EQ(ReadBox(InChild(simplify::kField), with_values), with_values);
}

// "Edit" opens the entry in the review window; "Continue" there replaces that entry and only it.
TEST_F(JourneyLibrary, EditsAnEntryInPlace) {
  SeedLibrary(kCone.Bytes() + kSquare.Bytes());
  StartCalvex();
  desk().Click(InChild(library::Title(2)));
  ASSERT_EQ(ReadBox(InChild(library::kEquation), kSquare.formula), kSquare.formula);

  desk().Click(InChild(library::kEdit));
  ASSERT_EQ(ReadBox(InChild(review::kName), kSquare.title), kSquare.title)
      << "the review window does not show the entry";
  EXPECT_EQ(ReadBox(InChild(review::kEquation), kSquare.formula), kSquare.formula);
  Entry edited = kSquare;
  edited.title = "Square of a side";
  edited.formula = "(s ^ 2)";
  Retype(InChild(review::kName), edited.title);
  Retype(InChild(review::kEquation), edited.formula);
  desk().Click(InChild(review::kContinueEdit));

  std::string stored;
  EXPECT_TRUE(WaitForDataFile("evate.txt", kCone.Bytes() + edited.Bytes(), &stored))
      << "the library holds [" << stored << "]";
  // Back in the library window, which shows the edited texts at once.
  EXPECT_EQ(ReadBox(InChild(library::kEquation), edited.formula), edited.formula);
  const QRect frame = FrameRect();
  EXPECT_EQ(CountPixels(desk().Screenshot("edited"), PixelRect(frame.topLeft(), frame::kLibrary),
                        kMenuActive),
            0)
      << "saving an edited entry changes no label colour";
}

// "Delete" prepares the library without the entry and asks first: "Cancel" keeps the library
// as it was, "Delete" closes the entries up and leaves one free slot at the end.
TEST_F(JourneyLibrary, DeletesAnEntryOnlyWhenConfirmed) {
  const std::string library = kCone.Bytes() + kWorkedExample.Bytes() + kSquare.Bytes();
  const std::string without_second = kCone.Bytes() + kSquare.Bytes() + kEmptyRecord;
  SeedLibrary(library);
  StartCalvex();

  desk().Click(InChild(library::Title(2)));
  ASSERT_EQ(ReadBox(InChild(library::kEquation), kWorkedExample.formula), kWorkedExample.formula);
  desk().Click(InChild(library::kDelete));
  std::optional<WindowBox> ask = WaitForDialog(confirm::kWidth, confirm::kHeight);
  ASSERT_TRUE(ask) << "no confirmation after Delete";
  std::string copy;
  EXPECT_TRUE(WaitForDataFile("evate2.txt", without_second, &copy))
      << "the copy holds [" << copy << "]";
  desk().Click(Aim(ask->rect.topLeft(), confirm::kCancel));
  EXPECT_TRUE(desk().WaitUntilHidden(ask->id));
  EXPECT_EQ(ReadDataFile("evate.txt"), library) << "a cancelled deletion changed the library";
  EXPECT_TRUE(WaitUntil([&] {
    return ShowsTitle(desk().Screenshot("cancelled"), ChildOrigin(), 3);
  })) << "the library window does not come back with its three titles";

  desk().Click(InChild(library::Title(2)));
  desk().Click(InChild(library::kDelete));
  ask = WaitForDialog(confirm::kWidth, confirm::kHeight);
  ASSERT_TRUE(ask);
  desk().Click(Aim(ask->rect.topLeft(), confirm::kDelete));
  EXPECT_TRUE(desk().WaitUntilHidden(ask->id));
  std::string stored;
  EXPECT_TRUE(WaitForDataFile("evate.txt", without_second, &stored))
      << "the library holds [" << stored << "]";
  EXPECT_TRUE(WaitForNoDataFile("evate2.txt"));

  // The list is read anew: two titles, the third label empty.
  QImage shot;
  EXPECT_TRUE(WaitUntil([&] {
    shot = desk().Screenshot("deleted");
    return ShowsTitle(shot, ChildOrigin(), 2) && !ShowsTitle(shot, ChildOrigin(), 3);
  }));
  desk().Click(InChild(library::Title(2)));
  EXPECT_EQ(ReadBox(InChild(library::kEquation), kSquare.formula), kSquare.formula);
}

}  // namespace
}  // namespace journeys
