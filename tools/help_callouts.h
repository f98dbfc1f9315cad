#pragma once

#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ui/shell/main_frame.h"

// Where the help pictures put their call-outs and what each points at, shared by the tool that
// draws the pictures and by the test that checks each arrow ends on the control it names.
namespace calvex::help {

// A yellow box with a text at `at` (pixels of the picture) and an arrow from it to `tip`, a point
// of the frame in twips from its top left corner, inside the control named `control` of the
// window the picture shows.
struct Callout {
  const char* text;
  QPointF at;
  const char* control;
  QPoint tip;
};

// The library window with a title picked; the screenshot fills the left of the picture and the
// call-outs stand to its right, but for the titles', which stands below them on their side bar.
inline constexpr QRectF kLibraryShot{0, 0, 300, 214};
inline constexpr Callout kLibraryCallouts[] = {
    {"Equation titles", {2, 76}, "lbl3", {1000, kStripHeight + 1500}},
    {"Equation name", {306, 36}, "nLbl", {4600, kStripHeight + 900}},
    {"Description", {306, 64}, "desc", {6000, kStripHeight + 1560}},
    {"Equation", {306, 92}, "bormula", {7300, kStripHeight + 2140}},
    {"Variables data", {306, 140}, "ident1", {7000, kStripHeight + 3800}},
    {"Quick help", {306, 188}, "Image14", {8780, kStripHeight + 5300}},
};

// The simplify window with an equation typed in; the screenshot fills the picture, and the
// call-outs stand on the window's empty parts.
inline constexpr QRectF kSimplifyShot{0, 0, 350, 225};
inline constexpr Callout kSimplifyCallouts[] = {
    {"2. Click ShowSteps", {4, 46}, "newer", {800, kStripHeight + 250}},
    {"1. Enter an equation", {140, 150}, "Text1", {5600, kStripHeight + 1500}},
};

// Where a screenshot of this size lands in the box, its proportions kept, centred across.
QRectF Fitted(QSizeF shot, const QRectF& box);
// Maps a point of the frame in twips, or a rectangle of it in pixels, into the fitted screenshot.
QPointF MapTwips(const QRectF& fitted, QPoint frame_twips);
QRectF MapPixels(const QRectF& fitted, const QRectF& frame_pixels);

QFont CalloutFont();
// The call-out's box in the picture, sized to its text.
QRectF CalloutBox(const Callout& callout);
// Where the arrow leaves the box: the side facing the tip.
QPointF ArrowStart(const QRectF& box, QPointF tip);

// Writes the example library the pictures show into the data folder under this data home.
void WriteExampleLibrary(const QString& data_home);

}  // namespace calvex::help
