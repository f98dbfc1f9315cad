/*
 * Places the help pictures' call-outs in picture pixels. Fitted finds where a screenshot lands in
 * its box, MapTwips and MapPixels carry frame positions into it by one shared scale, and
 * CalloutBox and ArrowStart give each call-out's box and where its arrow starts.
 */
#include "tools/help_callouts.h"

#include <QFontMetricsF>
#include <algorithm>

#include "tools/example_library.h"
#include "ui/toolkit/twips.h"

namespace calvex::help {

namespace {

// Picture pixels per frame pixel: the fitted width over Px(kFrameWidth); the height shares the
// factor because Fitted keeps proportions.
qreal Scale(const QRectF& fitted) { return fitted.width() / Px(kFrameWidth); }

}  // namespace

QRectF Fitted(QSizeF shot, const QRectF& box) {
  shot.scale(box.size(), Qt::KeepAspectRatio);
  // The shot is centred across but stays at the box's top: a 400×400 shot in a 300×214 box becomes
  // 214×214, moved (300 − 214) / 2 = 43 right.
  return QRectF(box.topLeft() + QPointF((box.width() - shot.width()) / 2, 0), shot);
}

QPointF MapTwips(const QRectF& fitted, QPoint frame_twips) {
  return fitted.topLeft() + QPointF(Px(frame_twips.x()), Px(frame_twips.y())) * Scale(fitted);
}

QRectF MapPixels(const QRectF& fitted, const QRectF& frame_pixels) {
  const qreal scale = Scale(fitted);
  return QRectF(fitted.topLeft() + frame_pixels.topLeft() * scale, frame_pixels.size() * scale);
}

QFont CalloutFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(9);
  font.setBold(true);
  return font;
}

QRectF CalloutBox(const Callout& callout) {
  const QFontMetricsF metrics(CalloutFont());
  return QRectF(callout.at,
                QSizeF(metrics.horizontalAdvance(QString::fromUtf8(callout.text)) + 8, 13));
}

QPointF ArrowStart(const QRectF& box, QPointF tip) {
  if (tip.x() < box.left()) return {box.left(), box.center().y()};
  if (tip.x() > box.right()) return {box.right(), box.center().y()};
  // A tip above or below the box: the arrow leaves from that side, straight towards it.
  const qreal x = std::clamp(tip.x(), box.left() + 4, box.right() - 4);
  return {x, tip.y() < box.top() ? box.top() : box.bottom()};
}

void WriteExampleLibrary(const QString& data_home) {
  static constexpr example::Entry kEntries[] = {
      {"Cone volume", "3.14 * radius ^2 * (height / 3)",
       "radius = radius of base\r\nheight = height of cone", "Volume of a cone"},
      {"Sum power", "(a + c)^n1", "a = speed\r\nc = \r\nn1 =", "A sum to a power"},
      {"Circle area", "3.1416 * r SQ", "r = radius", "Area of a circle"},
  };
  example::WriteLibrary(data_home, kEntries);
}

}  // namespace calvex::help
