// Draws the pictures of the help windows from the program's real windows: opens them offscreen
// with example data, grabs them and writes PNG files. Run tools/make-help-pictures again whenever
// a window changes, so that the help keeps showing today's windows.
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "tools/help_callouts.h"
#include "tools/window_shots.h"
#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/twips.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"

namespace calvex {
namespace {

using shots::Click;
using shots::Grab;

// Pictures are drawn at twice their size so that they stay sharp on high-density screens.
constexpr qreal kDensity = 2.0;

// The folder the pictures go into; main sets it from the command line before any picture is drawn.
QString out_dir;

// Sized from twips through Px, with kDensity device pixels per logical pixel, so every box and
// call-out position below is in logical pixels.
QImage Canvas(int twips_width, int twips_height) {
  QImage image(QSize(Px(twips_width), Px(twips_height)) * kDensity, QImage::Format_ARGB32);
  image.setDevicePixelRatio(kDensity);
  image.fill(Qt::white);
  return image;
}

void Save(const QImage& image, const char* name) {
  shots::Save(image, out_dir + QLatin1Char('/') + QLatin1String(name));
}

// Draws a picture into a box, keeping its proportions, and returns where it went.
QRectF DrawFitted(QPainter& painter, const QPixmap& picture, const QRectF& box) {
  // A grab with a device pixel ratio above one is fitted by its logical size, not by its raw pixel
  // count.
  const QRectF target = help::Fitted(QSizeF(picture.size()) / picture.devicePixelRatio(), box);
  painter.drawPixmap(target, picture, QRectF(picture.rect()));
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(target.adjusted(0, 0, -0.5, -0.5));
  return target;
}

// A yellow call-out with an arrow from its text to the control it names.
void CallOut(QPainter& painter, const QRectF& fitted, const help::Callout& callout) {
  // The line is drawn before the box, so the box painted over it covers the point where the arrow
  // leaves it.
  painter.setFont(help::CalloutFont());
  const QRectF box = help::CalloutBox(callout);
  const QPointF tip = help::MapTwips(fitted, callout.tip);
  const QPointF from = help::ArrowStart(box, tip);
  painter.setPen(QPen(QColor(200, 0, 0), 1.2));
  painter.drawLine(from, tip);
  QPainterPath head;
  const QLineF line(tip, from);
  // Two points five pixels back from the tip, 25 degrees either side of the shaft pointing towards
  // the box, close the triangle of the head.
  const QLineF a = QLineF::fromPolar(5, line.angle() + 25).translated(tip);
  const QLineF b = QLineF::fromPolar(5, line.angle() - 25).translated(tip);
  head.moveTo(tip);
  head.lineTo(a.p2());
  head.lineTo(b.p2());
  head.closeSubpath();
  painter.fillPath(head, QColor(200, 0, 0));
  painter.setBrush(QColor(255, 255, 170));
  painter.drawRoundedRect(box, 2, 2);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignCenter, QString::fromUtf8(callout.text));
  // The brush is cleared, or any rectangle drawn next with this painter would be filled yellow.
  painter.setBrush(Qt::NoBrush);
}

void LibraryPicture(Windows& windows) {
  Form1& library = windows.Show<Form1>();
  // Picking the first title fills in the entry before the grab; the call-outs are drawn after the
  // screenshot so they lie over it.
  Click(library.lbl[0]);
  const QPixmap shot = Grab(&windows.Frame());
  QImage image = Canvas(6000, 3210);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF fitted = DrawFitted(painter, shot, help::kLibraryShot);
  for (const help::Callout& callout : help::kLibraryCallouts) CallOut(painter, fitted, callout);
  painter.end();
  Save(image, "help_library.png");
}

void VariablesPicture(Windows& windows) {
  Form1& library = windows.Show<Form1>();
  Click(library.lbl[1]);
  Click(library.newer);
  MessBox2& dialog = windows.Get<MessBox2>();
  // Two values are typed and confirmed with Label1; the third is only typed, so the first grab
  // shows it pending and the second shows it confirmed.
  for (const char* value : {"2", "3"}) {
    QTest::keyClicks(dialog.Text2, value);
    Click(dialog.Label1);
  }
  QTest::keyClicks(dialog.Text2, "2");
  const QPixmap before = Grab(&dialog);
  Click(dialog.Label1);
  const QPixmap after = Grab(&dialog);
  QImage image = Canvas(3750, 3120);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawFitted(painter, before, QRectF(4, 2, 242, 100));
  DrawFitted(painter, after, QRectF(4, 106, 242, 100));
  painter.end();
  Save(image, "help_variables.png");
  // The dialog is unloaded so that it is not left over the windows the next pictures grab.
  windows.Unload<MessBox2>();
}

void ReviewPictures(Windows& windows) {
  Form1& library = windows.Show<Form1>();
  Click(library.lbl[1]);
  Click(library.Label3);  // Edit
  Form2& review = windows.Get<Form2>();
  // The variables box gets a repeated first line, the case these pictures show.
  review.Text3->setPlainText(QStringLiteral("a = Fortran Data\na = Fortran Data\nc = \nn1 ="));
  const QPixmap shot = Grab(&windows.Frame());
  QImage image = Canvas(5250, 3375);
  QPainter painter(&image);
  DrawFitted(painter, shot, QRectF(0, 0, 350, 225));
  painter.end();
  Save(image, "help_review.png");

  // The variables box with the second copy highlighted, then removed.
  QTextCursor cursor(review.Text3->document());
  // The first move reaches the second line's start; the second, keeping the anchor, reaches the
  // third's, so the whole repeated line and its break are selected.
  cursor.movePosition(QTextCursor::NextBlock);
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  review.Text3->setTextCursor(cursor);
  // Focus is given before the grab, so the selection is painted as in a box being edited.
  review.Text3->setFocus();
  // Both grabs use this rectangle, with eight pixels of margin round the box, so the two halves
  // line up.
  const QRect box = review.Text3->geometry().adjusted(-8, -8, 8, 8);
  const QPixmap highlighted = review.grab(box);
  review.Text3->setPlainText(QStringLiteral("a = Fortran Data\nc = \nn1 ="));
  const QPixmap removed = review.grab(box);
  QImage boxes = Canvas(4845, 2895);
  QPainter box_painter(&boxes);
  DrawFitted(box_painter, highlighted, QRectF(0, 0, 160, 193));
  DrawFitted(box_painter, removed, QRectF(163, 0, 160, 193));
  box_painter.end();
  Save(boxes, "help_review_variables.png");
  windows.Unload<Form2>();
}

void SimplifyPictures(Windows& windows) {
  windows.Frame().NavigateSimplify();
  Hlib& simplify = windows.Get<Hlib>();
  QTest::keyClicks(simplify.Text1, "(2 + 3) * 4");
  const QPixmap typed = Grab(&windows.Frame());
  QImage image = Canvas(5250, 3375);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF fitted = DrawFitted(painter, typed, help::kSimplifyShot);
  for (const help::Callout& callout : help::kSimplifyCallouts) CallOut(painter, fitted, callout);
  painter.end();
  Save(image, "help_simplify.png");

  // newer is the control the simplify call-out names for ShowSteps; the second picture shows the
  // steps it brings.
  Click(simplify.newer);
  const QPixmap steps = Grab(&windows.Frame());
  QImage steps_image = Canvas(5250, 3375);
  QPainter steps_painter(&steps_image);
  DrawFitted(steps_painter, steps, QRectF(0, 0, 350, 225));
  steps_painter.end();
  Save(steps_image, "help_simplify_steps.png");
}

void WizardPicture(Windows& windows) {
  windows.Frame().NavigateWizard();
  Step& wizard = windows.Get<Step>();
  // The grab taken before Next shows the first step's expression as typed.
  QTest::keyClicks(wizard.Text1, "12 * 11");
  const QPixmap first = Grab(&windows.Frame());
  Click(wizard.lblNext);
  QTest::qWait(400);  // lets the first step's caption slide into place
  // Clicking the first step's text and then typing builds the second step on the first.
  Click(wizard.StepText(1));
  QTest::keyClicks(wizard.Text1, " + 18");
  Click(wizard.lblNext);
  QTest::qWait(400);
  const QPixmap second = Grab(&windows.Frame());
  QImage image = Canvas(6930, 7020);
  QPainter painter(&image);
  DrawFitted(painter, first, QRectF(0, 4, 350, 228));
  DrawFitted(painter, second, QRectF(0, 240, 350, 228));
  painter.end();
  Save(image, "help_wizard.png");
}

}  // namespace
}  // namespace calvex

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: help_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  calvex::out_dir = QString::fromLocal8Bit(argv[1]);
  // The temporary data home is set before the windows are built, so they read the example library
  // written into it; it is removed when main returns.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  calvex::help::WriteExampleLibrary(home.path());
  calvex::Windows windows;
  windows.Frame().move(0, 0);
  windows.Frame().show();
  // The pictures share one set of windows and run in this order, and each one shows or navigates
  // to its window first.
  calvex::LibraryPicture(windows);
  calvex::VariablesPicture(windows);
  calvex::ReviewPictures(windows);
  calvex::SimplifyPictures(windows);
  calvex::WizardPicture(windows);
  return 0;
}
