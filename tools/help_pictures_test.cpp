// The help pictures' call-outs against the real windows they show: each arrow ends on the
// control its text names, and neither the box nor the arrow lies over another control a user
// could click or type into.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <functional>
#include <span>

#include "tools/help_callouts.h"
#include "ui/library/form1.h"
#include "ui/shell/test_support.h"
#include "ui/shell/windows.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"

namespace calvex::test {
namespace {

// A control's rectangle in frame pixels.
QRectF InFrame(const QWidget* control, const QWidget& frame) {
  return QRectF(control->mapTo(&frame, QPoint(0, 0)), QSizeF(control->size()));
}

// What a user sees and clicks or types into; a picture that is only a picture (the ruled paper)
// is not, nor is a title label with no title.
bool Actionable(const QWidget* widget) {
  if (const auto* label = qobject_cast<const LabelButton*>(widget)) {
    return label->IsButton() &&
           (!label->text().isEmpty() || qobject_cast<const PictureButton*>(label));
  }
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget);
}

TEST(HelpPicturesTest, EachCalloutPointsAtTheControlItNamesAndCoversNoOther) {
  TempDataHome home;
  help::WriteExampleLibrary(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
  Windows windows;
  MDIForm1& frame = windows.Frame();
  frame.show();
  const struct {
    const char* name;
    std::function<QWidget*()> show;  // brings the window as the picture shows it
    QRectF shot;
    std::span<const help::Callout> callouts;
  } pictures[] = {
      {"library",
       [&] {
         Form1& library = windows.Show<Form1>();
         Click(library.lbl[0]);
         return &library;
       },
       help::kLibraryShot, help::kLibraryCallouts},
      {"simplify",
       [&] {
         frame.NavigateSimplify();
         return &windows.Get<Hlib>();
       },
       help::kSimplifyShot, help::kSimplifyCallouts},
  };
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const QWidget* window = picture.show();
    const QRectF fitted = help::Fitted(frame.size(), picture.shot);
    for (const help::Callout& callout : picture.callouts) {
      SCOPED_TRACE(callout.text);
      const QWidget* named = window->findChild<QWidget*>(QLatin1String(callout.control));
      ASSERT_NE(named, nullptr) << "no control " << callout.control;
      ASSERT_TRUE(named->isVisible());
      const QRectF target = help::MapPixels(fitted, InFrame(named, frame));
      const QPointF tip = help::MapTwips(fitted, callout.tip);
      EXPECT_TRUE(target.contains(tip))
          << "the arrow ends at " << tip.x() << "," << tip.y() << ", " << callout.control
          << " spans " << target.left() << "," << target.top() << " to " << target.right() << ","
          << target.bottom();
      const QRectF box = help::CalloutBox(callout);
      const QPointF from = help::ArrowStart(box, tip);
      for (const QWidget* other : frame.findChildren<QWidget*>()) {
        if (other == named || !other->isVisible() || !Actionable(other)) continue;
        const QRectF area = help::MapPixels(fitted, InFrame(other, frame));
        EXPECT_FALSE(box.intersects(area))
            << "the box lies over " << other->objectName().toStdString();
        for (int step = 0; step <= 100; ++step) {
          const QPointF point = from + (tip - from) * (step / 100.0);
          if (area.contains(point)) {
            ADD_FAILURE() << "the arrow crosses " << other->objectName().toStdString();
            break;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace calvex::test
