// Renders an SVG drawing at build time: the program's pictures at the sizes its windows show them,
// as rendition files (ui/toolkit/rendition.h) that the program reads without parsing SVG or loading
// an image decoder, and the desktop icons as PNG files, so that the installed icons are the window
// icon's own drawing and never a stale committed copy.
//
// Usage: render_pictures <drawing.svg> <width>x<height>:<out> [...]
//        (a single number N stands for NxN; an out file ending in .png is written as PNG, any
//        other as a rendition)

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <optional>

#include "ui/toolkit/rendition.h"

namespace {

// Reads "WxH" or "N" into a size; nothing for anything else.
std::optional<QSize> ParseSize(const QString& text) {
  const QStringList parts = text.split(u'x');
  if (parts.size() > 2) return std::nullopt;
  bool width_ok = false;
  bool height_ok = false;
  const int width = parts[0].toInt(&width_ok);
  const int height = parts.size() == 2 ? parts[1].toInt(&height_ok) : width;
  if (parts.size() == 1) height_ok = width_ok;
  if (!width_ok || !height_ok || width <= 0 || height <= 0) return std::nullopt;
  return QSize(width, height);
}

// Fills a transparent image of `size` pixels with the drawing, stretched to it, with the same
// painter settings the program used when it drew its pictures itself; false when the file cannot
// be written.
bool Render(QSvgRenderer& renderer, QSize size, const QString& path) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  renderer.render(&painter, QRectF(image.rect()));
  painter.end();
  if (path.endsWith(QLatin1String(".png"))) return image.save(path, "PNG");
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(calvex::EncodeRendition(image)) >= 0 &&
         file.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A build step never shows a window, and the build machine may have no display; the drawings'
  // text still needs the font database, which only a QGuiApplication provides.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: render_pictures <drawing.svg> <width>x<height>:<out>...\n");
    return 2;
  }
  QSvgRenderer renderer(args[1]);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_pictures: cannot read %s\n", qPrintable(args[1]));
    return 1;
  }
  for (qsizetype i = 2; i < args.size(); ++i) {
    const qsizetype colon = args[i].indexOf(u':');
    const std::optional<QSize> size =
        colon > 0 ? ParseSize(args[i].left(colon)) : std::optional<QSize>();
    if (!size) {
      std::fprintf(stderr, "render_pictures: bad target %s (want <width>x<height>:<out>)\n",
                   qPrintable(args[i]));
      return 2;
    }
    const QString out = args[i].mid(colon + 1);
    if (!Render(renderer, *size, out)) {
      std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}
