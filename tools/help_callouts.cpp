#include "tools/help_callouts.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <algorithm>

#include "store/store.h"
#include "ui/toolkit/twips.h"

namespace calvex::help {

namespace {

QByteArray Record(const char* title, const char* formula, const char* variables, const char* desc) {
  const EquationRecord r = MakeRecord(title, formula, variables, desc);
  return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

qreal Scale(const QRectF& fitted) { return fitted.width() / Px(kFrameWidth); }

}  // namespace

QRectF Fitted(QSizeF shot, const QRectF& box) {
  shot.scale(box.size(), Qt::KeepAspectRatio);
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
  QDir().mkpath(data_home + "/Calvex");
  QFile marker(data_home + "/Calvex/DLM.txt");
  marker.open(QIODevice::WriteOnly);
  QFile file(data_home + "/Calvex/evate.txt");
  file.open(QIODevice::WriteOnly);
  file.write(Record("Cone volume", "3.14 * radius ^2 * (height / 3)",
                    "radius = radius of base\r\nheight = height of cone", "Volume of a cone"));
  file.write(Record("Sum power", "(a + c)^n1", "a = speed\r\nc = \r\nn1 =", "A sum to a power"));
  file.write(Record("Circle area", "3.1416 * r SQ", "r = radius", "Area of a circle"));
}

}  // namespace calvex::help
