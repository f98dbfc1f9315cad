// The empty window with one word of text on it: not the floor, but what showing any text at all
// costs a Qt Widgets program the first time (fonts, text layout, the accessibility bridge that
// the first text change starts), for reading Calvex's start-up against.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Label window"));
  window.resize(640, 480);
  QLabel label(QStringLiteral("Text"), &window);
  label.move(10, 10);
  window.show();
  return QApplication::exec();
}
