#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "ui/shell/windows.h"

class QWidget;

namespace calvex {
class MDIForm1;
}  // namespace calvex

namespace calvex::test {

// How long a test waits for a state it needs (a window active, a caption arrived): generous, for a
// loaded machine and the sanitizers; a passing test never waits that long.
inline constexpr int kPatienceMs = 60000;

// A temporary data home: XDG_DATA_HOME points into it while it lives.
class TempDataHome {
 public:
  TempDataHome();
  ~TempDataHome();
  QString Folder() const;  // the "Calvex" data folder inside it
  // Creates the data folder with the first-run marker and, when given, a library file.
  void MakeFolder() const;
  void WriteLibrary(const QByteArray& bytes) const;
  QByteArray ReadFile(const QString& name) const;
  bool Exists(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_old_;
};

// Records message boxes instead of showing them.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  // Records again, after RealMessageBoxes.
  void Install();
  std::vector<std::pair<QString, QString>> shown;  // text, title
};

// While it lives, the standard message boxes open for real, each answered with Enter on what has
// the keyboard in it once the box is the active window; the recorder records again afterwards.
class RealMessageBoxes : public QObject {
 public:
  explicit RealMessageBoxes(MessageRecorder& recorder);
  ~RealMessageBoxes() override;
  struct Answered {
    QString text;
    QString focused_button;  // the box's button that had the keyboard, "" when none had it
  };
  std::vector<Answered> answered;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MessageRecorder& recorder_;
};

// Records program stops instead of ending the test process.
class StopRecorder {
 public:
  StopRecorder();
  ~StopRecorder();
  std::vector<QString> descriptions;
};

// A library record's 212 bytes built from its four texts.
QByteArray RecordBytes(const QString& title, const QString& formula, const QString& variables,
                       const QString& description);

// Clicks a control with the left button, as a user would.
void Click(QWidget* widget);
// Moves the pointer over a control, as a user would, and tells whether the hand shows.
bool ShowsHand(QWidget* widget);
// Expects every shown caption of a window whole: a wrapping one keeps all its lines, a one-line
// one its full width.
void ExpectNoCaptionCut(const QWidget& window);
// Deletes windows that were unloaded.
void ProcessDeferred();

// A fixture with a temporary data home, recorded message boxes and stops, and a window registry.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // Shows the frame and waits until it is the active window, as it is when the user starts.
  MDIForm1& ActiveFrame();

  TempDataHome home_;
  MessageRecorder messages_;
  StopRecorder stops_;
  std::unique_ptr<Windows> windows_;
};

}  // namespace calvex::test
