/*
 * Supports the GUI tests: TempDataHome points XDG_DATA_HOME at a temporary folder, and the
 * recorders swap message boxes and program stops for lists through global hooks. RealMessageBoxes
 * lets boxes open for real and presses Enter in each through an application-wide event filter. It
 * hands recording back to its MessageRecorder when it ends. WindowTest combines these with a
 * Windows registry. main builds the QApplication only when tests run rather than being listed.
 */
#include "ui/shell/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "store/store.h"
#include "ui/shell/main_frame.h"
#include "ui/toolkit/guard.h"

namespace calvex::test {

TempDataHome::TempDataHome()
    : old_(qgetenv("XDG_DATA_HOME")), had_old_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
  qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
}

TempDataHome::~TempDataHome() {
  // Restores the earlier state exactly: the earlier value if there was one, otherwise no variable
  // at all.
  if (had_old_) {
    qputenv("XDG_DATA_HOME", old_);
  } else {
    qunsetenv("XDG_DATA_HOME");
  }
}

QString TempDataHome::Folder() const { return dir_.path() + QStringLiteral("/Calvex"); }

void TempDataHome::MakeFolder() const {
  QDir().mkpath(Folder());
  QFile marker(Folder() + QStringLiteral("/DLM.txt"));
  marker.open(QIODevice::WriteOnly);
}

void TempDataHome::WriteLibrary(const QByteArray& bytes) const {
  MakeFolder();
  QFile file(Folder() + QStringLiteral("/evate.txt"));
  // Truncate makes a shorter library replace a longer earlier one completely.
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

QByteArray TempDataHome::ReadFile(const QString& name) const {
  QFile file(Folder() + QLatin1Char('/') + name);
  // A missing or unreadable file gives an empty array, just as an empty file does.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool TempDataHome::Exists(const QString& name) const {
  return QFile::exists(Folder() + QLatin1Char('/') + name);
}

MessageRecorder::MessageRecorder() { Install(); }
// Kept apart from the constructor so that RealMessageBoxes can restore the hook when it ends.
void MessageRecorder::Install() {
  SetMessageHook(
      [this](const QString& text, const QString& title) { shown.emplace_back(text, title); });
}
MessageRecorder::~MessageRecorder() { SetMessageHook({}); }

RealMessageBoxes::RealMessageBoxes(MessageRecorder& recorder) : recorder_(recorder) {
  // With the hook cleared, boxes open for real; a filter on the application sees the events of
  // every object.
  SetMessageHook({});
  qApp->installEventFilter(this);
}

RealMessageBoxes::~RealMessageBoxes() {
  qApp->removeEventFilter(this);
  recorder_.Install();
}

bool RealMessageBoxes::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  // The queued call runs only once the box is showing, inside the box's own modal loop, so the
  // test does not block.
  if (box && event->type() == QEvent::Show) {
    // Answered from the box's own event loop, once it has the keyboard: a user reads, then acts.
    QMetaObject::invokeMethod(
        box,
        [this, box] {
          EXPECT_TRUE(QTest::qWaitFor([box] { return box->isActiveWindow(); }, kPatienceMs));
          QWidget* focus = QApplication::focusWidget();
          auto* button = qobject_cast<QAbstractButton*>(focus);
          // The focused button is left empty when the focus is on no button of this box.
          answered.push_back({box->text(), button && box->buttons().contains(button)
                                               ? button->text()
                                               : QString()});
          QTest::keyClick(focus ? focus : box, Qt::Key_Return);
        },
        Qt::QueuedConnection);
  }
  // Returning false lets the box handle its Show event as usual.
  return false;
}

StopRecorder::StopRecorder() {
  SetStopHook([this](const QString& description) { descriptions.push_back(description); });
}
StopRecorder::~StopRecorder() { SetStopHook({}); }

QByteArray RecordBytes(const QString& title, const QString& formula, const QString& variables,
                       const QString& description) {
  const EquationRecord record = MakeRecord(title, formula, variables, description);
  return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool ShowsHand(QWidget* widget) {
  QTest::mouseMove(widget, widget->rect().center());
  QMouseEvent move(QEvent::MouseMove, QPointF(widget->rect().center()),
                   widget->mapToGlobal(QPointF(widget->rect().center())), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  if (widget->isEnabled()) QApplication::sendEvent(widget, &move);
  // WA_SetCursor is set only when the widget has its own cursor, so a cursor inherited from a
  // parent does not count.
  return widget->testAttribute(Qt::WA_SetCursor) &&
         widget->cursor().shape() == Qt::PointingHandCursor;
}

void ExpectNoCaptionCut(const QWidget& window) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->isHidden()) continue;
    SCOPED_TRACE(window.objectName().toStdString() + "." + label->objectName().toStdString());
    if (label->wordWrap()) {
      // A wrapping label must fit its full text height at its current width.
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
    } else {
      EXPECT_LE(label->sizeHint().width(), label->width());
    }
  }
}

void ProcessDeferred() {
  // Deletions requested with deleteLater are not run by processEvents alone, so they are sent
  // first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

WindowTest::WindowTest() : windows_(std::make_unique<Windows>()) {}

MDIForm1& WindowTest::ActiveFrame() {
  MDIForm1& frame = windows_->Frame();
  frame.show();
  frame.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  return frame;
}

WindowTest::~WindowTest() {
  // Windows that were unloaded earlier with deleteLater are still pending after the reset and are
  // deleted here.
  windows_.reset();
  ProcessDeferred();
}

}  // namespace calvex::test

// GUI tests need an application object; listing the tests (as the build does) needs none, so the
// listing works without a display.
int main(int argc, char** argv) {
  bool listing = false;
  // The value 18 is the length of the flag, so the comparison matches it as a prefix.
  for (int i = 1; i < argc; ++i) listing |= std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  // The offscreen platform cannot raise windows and says so every time; that is no finding.
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("does not support raise()")))
          previous(type, context, text);
      });
  // Created after InitGoogleTest has removed its own flags from argc and argv.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
