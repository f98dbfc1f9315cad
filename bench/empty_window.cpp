// The least a Qt Widgets program does to show a window: the floor that Calvex's start-up time and
// memory are measured against.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Empty window"));
  window.resize(640, 480);
  window.show();
  return QApplication::exec();
}
