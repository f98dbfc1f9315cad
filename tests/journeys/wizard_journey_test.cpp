// The wizard as a person uses it: an equation built step by step, computed, and added to the
// library through the naming dialog and the review window.
#include "tests/journeys/journey.h"

namespace journeys {
namespace {

using JourneyWizard = Journey;

constexpr char kWorkedEquation[] = "(((12 * 11) + 18) / 14)";

// The worked example, step by step: each step is submitted with Enter, and a later step takes in
// the one before by a click on its row.
TEST_F(JourneyWizard, BuildsComputesAndStoresTheWorkedExample) {
  StartCalvex();
  desk().Click(InChild(wizard::kField));
  desk().Type("12 * 11");
  desk().Key("Return");
  desk().Click(InChild(wizard::Row(1)));
  desk().Type(" + 18");
  desk().Key("Return");
  desk().Click(InChild(wizard::Row(2)));
  desk().Type(" / 14");
  desk().Key("Return");

  // Rows 1 and 3 are written in dark red, row 2 in dark green; rows 4 and 5 stay empty.
  const QPoint child = ChildOrigin();
  EXPECT_GT(WaitForColour(PixelRect(child, wizard::Row(3)), kDarkRed, 10, "three-steps"), 10);
  const QImage rows = desk().Screenshot("rows");
  EXPECT_GT(CountPixels(rows, PixelRect(child, wizard::Row(1)), kDarkRed), 10);
  EXPECT_GT(CountPixels(rows, PixelRect(child, wizard::Row(2)), kDarkGreen), 10);
  for (int row : {4, 5}) {
    EXPECT_EQ(CountPixels(rows, PixelRect(child, wizard::Row(row)), kDarkRed), 0) << row;
    EXPECT_EQ(CountPixels(rows, PixelRect(child, wizard::Row(row)), kDarkGreen), 0) << row;
  }

  // Compute with an empty field takes the newest row: the whole equation.
  desk().Click(InChild(wizard::kCompute));
  EXPECT_EQ(ReadBox(InChild(wizard::kResult), "10.7143"), "10.7143");
  EXPECT_EQ(ReadBox(InChild(wizard::kField), kWorkedEquation), kWorkedEquation);

  desk().Click(InChild(wizard::kAddToLibrary));
  std::optional<WindowBox> naming = WaitForDialog(naming::kWidth, naming::kHeight);
  ASSERT_TRUE(naming) << "no naming dialog after Add to Library";
  const QPoint at = naming->rect.topLeft();
  // Screen 1: the name; screen 2: the description.
  desk().Click(Aim(at, naming::kField));
  desk().Type(kWorkedExample.title);
  desk().Click(Aim(at, naming::kNext));
  desk().Click(Aim(at, naming::kField));
  desk().Type(kWorkedExample.description);
  desk().Click(Aim(at, naming::kNext));

  // Screen 3: the dialog grows downwards and offers the equation to be written with letters.
  const QSize tall(naming::kWidth / kTwipsPerPixel, naming::kTallHeight / kTwipsPerPixel);
  EXPECT_TRUE(WaitUntil([&] { return desk().Geometry(naming->id)->size() == tall; }));
  EXPECT_EQ(desk().Geometry(naming->id)->topLeft(), at);
  EXPECT_EQ(ReadBox(Aim(at, naming::kLowField), kWorkedEquation), kWorkedEquation);
  Retype(Aim(at, naming::kLowField), kWorkedExample.formula);
  desk().Click(Aim(at, naming::kLowNext));

  // Screen 4: one line for each letter, ready for a description of each.
  EXPECT_EQ(ReadBox(Aim(at, naming::kLines), "a = \nb = \nc = \nd = "), "a = \nb = \nc = \nd = ");
  desk().Click(Aim(at, naming::kLowNext));
  EXPECT_TRUE(desk().WaitUntilHidden(naming->id)) << "the naming dialog stays after its last screen";

  // The review window holds the four texts for a last look.
  EXPECT_EQ(ReadBox(InChild(review::kName), kWorkedExample.title), kWorkedExample.title);
  EXPECT_EQ(ReadBox(InChild(review::kDescription), kWorkedExample.description),
            kWorkedExample.description);
  EXPECT_EQ(ReadBox(InChild(review::kEquation), kWorkedExample.formula), kWorkedExample.formula);
  EXPECT_FALSE(ReadDataFile("evate.txt")) << "nothing is stored before Continue";

  desk().Click(InChild(review::kContinueNew));
  std::string stored;
  EXPECT_TRUE(WaitForDataFile("evate.txt", kWorkedExample.Bytes(), &stored))
      << "the library holds " << stored.size() << " bytes: [" << stored << "]";

  // The library window opens with the new entry, and "Library" turns to the active colour.
  const QRect frame = FrameRect();
  EXPECT_GT(WaitForColour(PixelRect(frame.topLeft(), frame::kLibrary), kMenuActive, 20,
                          "stored"),
            20);
  const QImage shot = desk().Screenshot("library");
  EXPECT_EQ(CountPixels(shot, PixelRect(frame.topLeft(), frame::kNewEquation), kMenuActive), 0);
  EXPECT_GT(InkPixels(shot, PixelRect(ChildOrigin(), library::Title(1))), 20)
      << "the new title is missing from the list";
  EXPECT_EQ(ReadBox(InChild(library::kEquation), kWorkedExample.formula), kWorkedExample.formula);
}

}  // namespace
}  // namespace journeys
