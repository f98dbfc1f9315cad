// Renders an SVG drawing into square PNG files at build time, so the installed icon sizes are the
// window icon's own drawing and never a stale committed copy.
//
// Usage: render_icon <drawing.svg> <size>:<out.png> [<size>:<out.png> ...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

namespace {

// Draws `renderer` centred into a transparent `size`-pixel square; returns false when the file
// cannot be written.
bool RenderPng(QSvgRenderer& renderer, int size, const QString& path) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  renderer.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  // A build step never shows a window, and the build machine may have no display; the drawing's
  // text still needs the font database, which only a QGuiApplication provides.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: render_icon <drawing.svg> <size>:<out.png>...\n");
    return 2;
  }
  QSvgRenderer renderer(args[1]);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_icon: cannot read %s\n", qPrintable(args[1]));
    return 1;
  }
  for (qsizetype i = 2; i < args.size(); ++i) {
    const qsizetype colon = args[i].indexOf(u':');
    bool ok = false;
    const int size = colon > 0 ? args[i].left(colon).toInt(&ok) : 0;
    if (!ok || size <= 0) {
      std::fprintf(stderr, "render_icon: bad target %s (want <size>:<out.png>)\n",
                   qPrintable(args[i]));
      return 2;
    }
    const QString out = args[i].mid(colon + 1);
    if (!RenderPng(renderer, size, out)) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}
