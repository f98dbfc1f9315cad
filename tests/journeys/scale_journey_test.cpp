// At the scales a desktop's text scaling gives (1.25 and 1.5), as at 1 and 2, every box keeps
// its four edges, and nothing dark shows down the frame's left side.
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/journeys/journey.h"

namespace journeys {
namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kTeal = qRgb(0, 128, 128);
constexpr QRgb kWhite = qRgb(255, 255, 255);

const Entry kCone{"Cone volume", "3.14 * r ^2 * (h / 3)", "r = radius\r\nh = height",
                  "Volume of a cone"};

// A bordered box of a child window and its border's colour.
struct Box {
  const char* name;
  Spot spot;
  QRgb colour;
};

class ScaleJourney : public Journey, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    Journey::SetUp();
    // Calvex starts with this process's environment; the scale is all that differs.
    setenv("QT_SCALE_FACTOR", std::to_string(GetParam()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QT_SCALE_FACTOR");
    Journey::TearDown();
  }

  // A position in twips as device pixels: whole logical pixels first, as the windows lay out
  // their controls, then the scale, rounded as Qt rounds a widget's area.
  int Device(int twips) const {
    return static_cast<int>(std::floor(std::nearbyint(twips / 15.0) * GetParam() + 0.5));
  }
  // A control's rectangle on the screen; a child window's controls sit below the strip.
  QRect OnScreen(const Spot& spot, bool in_child) {
    const int top = in_child ? frame::kStripHeight : 0;
    const QPoint origin = FrameRect().topLeft();
    return QRect(QPoint(origin.x() + Device(spot.left), origin.y() + Device(top + spot.top)),
                 QPoint(origin.x() + Device(spot.left + spot.width) - 1,
                        origin.y() + Device(top + spot.top + spot.height) - 1));
  }

  // Waits until each box has all four edges in its colour, a line within a pixel of its outermost
  // pixels drawn along nine tenths of the side; reports the sides that stay missing.
  void ExpectWholeBoxes(std::initializer_list<Box> boxes, const std::string& label) {
    std::string missing;
    WaitUntil([&] {
      const QImage shot = desk().Screenshot(label);
      missing.clear();
      for (const Box& box : boxes) {
        const QRect r = OnScreen(box.spot, true);
        const struct {
          const char* side;
          QPoint start;
          QPoint step;  // along the side
          QPoint across;
          int length;
        } sides[] = {
            {"top", r.topLeft(), {1, 0}, {0, 1}, r.width()},
            {"bottom", r.bottomLeft(), {1, 0}, {0, 1}, r.width()},
            {"left", r.topLeft(), {0, 1}, {1, 0}, r.height()},
            {"right", r.topRight(), {0, 1}, {1, 0}, r.height()},
        };
        for (const auto& side : sides) {
          bool found = false;
          for (int offset = -1; offset <= 1 && !found; ++offset) {
            int hits = 0;
            for (int i = 3; i < side.length - 3; ++i) {
              const QPoint p = side.start + side.step * i + side.across * offset;
              hits += shot.valid(p) && shot.pixel(p) == box.colour;
            }
            found = hits * 10 >= (side.length - 6) * 9;
          }
          if (!found) missing += std::string(" ") + box.name + "'s " + side.side;
        }
      }
      return missing.empty();
    });
    EXPECT_EQ(missing, "") << "edges missing at scale " << GetParam();
  }

  // The frame's leftmost column below the strip and the window's bar is the window's white.
  void ExpectNoStripDownTheLeft(const std::string& label) {
    int other = 0;
    WaitUntil([&] {
      const QImage shot = desk().Screenshot(label);
      const QRect frame = FrameRect();
      other = 0;
      for (int y = frame.top() + Device(2 * frame::kStripHeight) + 2; y < frame.bottom() - 2; ++y) {
        other += shot.pixel(frame.left(), y) != kWhite;
      }
      return other == 0;
    });
    EXPECT_EQ(other, 0) << "pixels not white down the frame's left side at scale " << GetParam();
  }
};

TEST_P(ScaleJourney, BoxesKeepTheirEdgesAndTheFrameItsLeftSide) {
  SeedLibrary(kCone.Bytes());
  StartCalvex();
  const QRect frame = FrameRect();
  EXPECT_EQ(frame.size(), QSize(Device(frame::kWidth), Device(frame::kHeight)));
  ExpectWholeBoxes({{"the equation box", library::kEquation, kBlack},
                    {"the variables frame", {2880, 2880, 4695, 2415}, kBlack}},
                   "library");

  desk().Click(OnScreen(frame::kSimplifyEquation, false).center());
  ExpectWholeBoxes({{"the field's frame", {2620, 1200, 4335, 495}, kTeal}}, "simplify");
  ExpectNoStripDownTheLeft("simplify");

  desk().Click(OnScreen(frame::kNewEquation, false).center());
  ExpectWholeBoxes({{"Next", wizard::kNext, kBlack}}, "wizard");
  ExpectNoStripDownTheLeft("wizard");
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleJourney, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "x" + std::to_string(static_cast<int>(info.param * 100));
                         });

}  // namespace
}  // namespace journeys
