#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/about.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/startup.h"
#include "ui/shell/test_support.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/twips.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"

namespace calvex::test {
namespace {

using ShellTest = WindowTest;

QStringList FolderEntries(const TempDataHome& home) {
  return QDir(home.Folder())
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The folder test fails for a missing folder and for one without an ordinary file; then the
// marker is made. The library window opens only when a library exists.
TEST_F(ShellTest, StartUpCreatesTheFolderOnlyWhenItsTestFails) {
  struct Case {
    const char* name;
    std::function<void(const TempDataHome&)> prepare;
    QStringList files_after;
    bool library;
  };
  const Case cases[] = {
      {"first run", [](const TempDataHome&) {}, {"DLM.txt"}, false},
      {"folder with a subfolder and a hidden file only",
       [](const TempDataHome& h) {
         QDir().mkpath(h.Folder() + "/sub");
         QFile hidden(h.Folder() + "/.hidden");
         hidden.open(QIODevice::WriteOnly);
       },
       {".hidden", "DLM.txt", "sub"},
       false},
      {"marker only", [](const TempDataHome& h) { h.MakeFolder(); }, {"DLM.txt"}, false},
      {"library without marker",
       [](const TempDataHome& h) {
         QDir().mkpath(h.Folder());
         QFile library(h.Folder() + "/evate.txt");
         library.open(QIODevice::WriteOnly);
       },
       {"evate.txt"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataHome home;
    c.prepare(home);
    Windows windows;
    ASSERT_TRUE(StartUp(windows));
    EXPECT_EQ(FolderEntries(home), c.files_after);
    EXPECT_EQ(home.ReadFile("DLM.txt"), QByteArray());
    EXPECT_EQ(windows.IsLoaded<Form1>(), c.library);
    EXPECT_EQ(windows.IsLoaded<Step>(), !c.library);
    MDIForm1& frame = windows.Frame();
    EXPECT_TRUE(frame.isVisible());
    for (LabelButton* label : {frame.newer, frame.Label3, frame.lblSimple}) {
      EXPECT_EQ(label->TextColor(), MenuIdleColor);
    }
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ShellTest, StartUpFailureTellsTheUserAndOpensNoWindow) {
  // A data home below an ordinary file can never hold a folder, not even for root.
  QFile blocker(QFileInfo(home_.Folder()).path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  qputenv("XDG_DATA_HOME", QFileInfo(blocker).absoluteFilePath().toLocal8Bit() + "/home");
  EXPECT_FALSE(StartUp(*windows_));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].second, "Calvex");
  EXPECT_FALSE(messages_.shown[0].first.isEmpty());
  EXPECT_FALSE(windows_->HasFrame());
}

TEST_F(ShellTest, TheFrameIsBorderlessWithItsStripAndCaption) {
  MDIForm1& frame = windows_->Frame();
  EXPECT_EQ(frame.windowTitle(), "Kelvodanware Calvex");
  EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(frame.size(), QSize(Px(kFrameWidth), Px(kFrameHeight)));
  EXPECT_EQ(frame.minimumSize(), frame.maximumSize()) << "the frame cannot be resized";
  EXPECT_EQ(frame.Picture2->geometry(), QRect(0, 0, Px(kFrameWidth), Px(495)));
  EXPECT_EQ(frame.Picture2->palette().color(QPalette::Window), QColor(37, 64, 80));
  EXPECT_EQ(frame.newer->geometry(), PxRect(240, 180, 735, 255));
  EXPECT_EQ(frame.lblSimple->text(), "Simplify Equation");
  EXPECT_EQ(frame.closeme->geometry(), PxRect(8550, 180, 375, 255));
  EXPECT_EQ(frame.lblMin->geometry(), PxRect(8060, 200, 255, 255));
}

// Each navigation label unloads the windows of its row, colours the three labels, then shows its
// own window; a window already open keeps its state. (The review window edits an entry here: one
// that holds a new entry stays behind the library, see LibraryTest.)
TEST_F(ShellTest, NavigationUnloadsItsRowAndColoursTheLabels) {
  MDIForm1& frame = windows_->Frame();
  auto load_all = [&] {
    windows_->Get<Form1>();
    windows_->Get<Form2>().SetEditing();
    windows_->Get<Hlib>();
    windows_->Get<Step>();
    windows_->Get<Step2>();
  };
  struct Case {
    LabelButton* label;
    std::array<bool, 5> loaded_after;  // Form1, Form2, Hlib, Step, Step2
    std::array<QRgb, 3> colours;
  };
  const Case cases[] = {
      {frame.newer,
       {true, false, false, false, false},
       {MenuActiveColor, MenuIdleColor, MenuIdleColor}},
      {frame.Label3,
       {false, false, false, true, true},
       {MenuIdleColor, MenuActiveColor, MenuIdleColor}},
      {frame.lblSimple,
       {false, false, true, false, false},
       {MenuIdleColor, MenuIdleColor, MenuActiveColor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->text().toStdString());
    load_all();
    Click(c.label);
    EXPECT_EQ(windows_->IsLoaded<Form1>(), c.loaded_after[0]);
    EXPECT_EQ(windows_->IsLoaded<Form2>(), c.loaded_after[1]);
    EXPECT_EQ(windows_->IsLoaded<Hlib>(), c.loaded_after[2]);
    EXPECT_EQ(windows_->IsLoaded<Step>(), c.loaded_after[3]);
    EXPECT_EQ(windows_->IsLoaded<Step2>(), c.loaded_after[4]);
    EXPECT_EQ(frame.newer->TextColor(), c.colours[0]);
    EXPECT_EQ(frame.Label3->TextColor(), c.colours[1]);
    EXPECT_EQ(frame.lblSimple->TextColor(), c.colours[2]);
    ProcessDeferred();
  }
}

TEST_F(ShellTest, NavigatingToAnOpenWindowKeepsIt) {
  MDIForm1& frame = windows_->Frame();
  Click(frame.Label3);
  Step* first = &windows_->Get<Step>();
  Click(frame.Label3);
  EXPECT_EQ(&windows_->Get<Step>(), first);
}

TEST_F(ShellTest, ChildWindowsFillTheFrameBelowTheStrip) {
  MDIForm1& frame = windows_->Frame();
  Hlib& hlib = windows_->Show<Hlib>();
  EXPECT_EQ(hlib.parentWidget(), &frame.ClientArea());
  EXPECT_EQ(hlib.mapTo(&frame, QPoint(0, 0)), QPoint(0, Px(495)));
  EXPECT_EQ(hlib.size(), QSize(Px(kFrameWidth), Px(kChildHeight)));
  EXPECT_TRUE(hlib.isVisible());
}

TEST_F(ShellTest, UnloadingRunsOnceAndUnloadingAgainDoesNothing) {
  windows_->Get<Form3>();
  ASSERT_TRUE(windows_->IsLoaded<Form3>());
  windows_->Unload<Form3>();
  windows_->Unload<Form3>();
  EXPECT_FALSE(windows_->IsLoaded<Form3>());
  windows_->Unload<MessBox2>();  // never loaded
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());
}

void Press(QWidget* w, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}
void Move(QWidget* w, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Only the left button alone drags; any press stores a new origin.
TEST_F(ShellTest, DraggingFollowsTheLeftButtonAlone) {
  MDIForm1& frame = windows_->Frame();
  frame.move(100, 100);
  QWidget* strip = frame.Picture2;
  struct Case {
    const char* name;
    Qt::MouseButton press;
    Qt::MouseButtons held;
    QPoint moved_by;
  };
  const Case cases[] = {
      {"left", Qt::LeftButton, Qt::LeftButton, {20, 15}},
      {"right", Qt::RightButton, Qt::RightButton, {0, 0}},
      {"left and right", Qt::RightButton, Qt::LeftButton | Qt::RightButton, {0, 0}},
      {"middle", Qt::MiddleButton, Qt::MiddleButton, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint before = frame.pos();
    Press(strip, {10, 10}, c.press, c.held);
    Move(strip, {30, 25}, c.held);
    EXPECT_EQ(frame.pos() - before, c.moved_by);
  }
  // A right press while dragging stores a new origin; after its release the window follows the
  // pointer's motion since that press.
  const QPoint before = frame.pos();
  Press(strip, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  Press(strip, {40, 12}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  Move(strip, {45, 14}, Qt::LeftButton);
  EXPECT_EQ(frame.pos() - before, QPoint(5, 2));
}

// Presses the left button on a control, moves the pointer by `by` with the button held and
// releases it there, with each event at the pointer's place as the control then sees it.
void PressMoveRelease(QWidget* control, QPoint by) {
  const QPoint start = control->mapToGlobal(QPoint(5, 5));
  QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 5));
  const QPoint end = control->mapFromGlobal(start + by);
  QMouseEvent move(QEvent::MouseMove, end, start + by, Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(control, &move);
  QTest::mouseRelease(control, Qt::LeftButton, {}, control->mapFromGlobal(start + by));
}

// A strip label is no drag handle, and a press that moved past the drag distance is no click:
// the frame stays, and the wizard keeps what was typed.
TEST_F(ShellTest, APressThatMovesOnAStripLabelNeitherDragsNorClicks) {
  MDIForm1& frame = windows_->Frame();
  frame.show();
  frame.move(100, 100);
  Step& wizard = windows_->Show<Step>();
  QTest::keyClicks(wizard.Text1, "12");
  const int far = QApplication::startDragDistance() + 70;
  for (LabelButton* label :
       {frame.newer, frame.Label3, frame.lblSimple, frame.aboutme, frame.lblMin, frame.closeme}) {
    SCOPED_TRACE(label->objectName().toStdString());
    for (QPoint by : {QPoint(far, 0), QPoint(0, 12), QPoint(-far, 3)}) {
      PressMoveRelease(label, by);
      ProcessDeferred();
      EXPECT_EQ(frame.pos(), QPoint(100, 100));
    }
    ASSERT_TRUE(windows_->HasFrame());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
    ASSERT_TRUE(windows_->IsLoaded<Step>());
    EXPECT_EQ(windows_->Get<Step>().Text1->text(), "12");
    EXPECT_FALSE(windows_->IsLoaded<frmAbout>());
  }
  // A press that stays within the drag distance is still a click.
  PressMoveRelease(frame.newer, QPoint(1, 1));
  ProcessDeferred();
  EXPECT_FALSE(windows_->IsLoaded<Step>());
  EXPECT_TRUE(windows_->IsLoaded<Form1>());
}

TEST_F(ShellTest, TheStripLabelsShowTheHandButTheStripKeepsTheArrow) {
  MDIForm1& frame = windows_->Frame();
  frame.show();
  for (LabelButton* label :
       {frame.newer, frame.Label3, frame.lblSimple, frame.aboutme, frame.lblMin, frame.closeme}) {
    EXPECT_TRUE(ShowsHand(label)) << label->objectName().toStdString();
  }
  EXPECT_FALSE(frame.Picture2->testAttribute(Qt::WA_SetCursor));
}

TEST_F(ShellTest, ADisabledLabelShowsNoHandAndTakesNoClick) {
  LabelButton button;
  button.SetCaption("Delete");
  button.resize(50, 20);
  button.show();
  int clicks = 0;
  QObject::connect(&button, &LabelButton::clicked, [&] { ++clicks; });
  button.setEnabled(false);
  EXPECT_FALSE(ShowsHand(&button));
  Click(&button);
  EXPECT_EQ(clicks, 0);
  button.setEnabled(true);
  EXPECT_TRUE(ShowsHand(&button));
  Click(&button);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.accessibleName(), "Delete");
}

TEST_F(ShellTest, TheMessageBoxHidesAndShowsTheWizard) {
  Step& step = windows_->Show<Step>();
  QTest::keyClicks(step.Text1, "(");
  EXPECT_FALSE(step.isVisible());
  ASSERT_TRUE(windows_->IsLoaded<MessBox>());
  MessBox& box = windows_->Get<MessBox>();
  EXPECT_EQ(box.lblMessage->text(), "Wizard will generate your brackets.");
  EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(box.lblClear->toolTip(), "Clear All");
  Click(box.lblClear);
  EXPECT_TRUE(step.isVisible());
  EXPECT_FALSE(windows_->IsLoaded<MessBox>());
}

TEST_F(ShellTest, AboutOpensOnceAndComesToTheFront) {
  MDIForm1& frame = windows_->Frame();
  Click(frame.aboutme);
  frmAbout* about = &windows_->Get<frmAbout>();
  EXPECT_TRUE(about->isVisible());
  Click(frame.aboutme);
  EXPECT_EQ(&windows_->Get<frmAbout>(), about);
}

TEST_F(ShellTest, TheAboutWindowShowsTheNoticeAndClosesByItsPicture) {
  Click(windows_->Frame().aboutme);
  frmAbout& about = windows_->Get<frmAbout>();
  EXPECT_EQ(about.windowTitle(), "Kelvodanware Calvex");
  EXPECT_EQ(about.pos(), QPoint(Px(2000), Px(400)));
  EXPECT_EQ(Child<QLabel>(&about, "Label7")->text(), " Calvex");
  EXPECT_EQ(Child<QLabel>(&about, "Label2")->text(), "Build 1.0");
  EXPECT_FALSE(about.Label4->text().isEmpty());
  EXPECT_TRUE(ShowsHand(about.Label5));
  EXPECT_EQ(about.Image2->toolTip(), "Close");
  Click(about.Image2);
  EXPECT_FALSE(windows_->IsLoaded<frmAbout>());
}

// The address goes to the desktop as a URL, and only an http or https one; a refusal is told.
TEST_F(ShellTest, TheWebAddressOpensThroughTheDesktopOnly) {
  std::vector<QUrl> opened;
  bool succeed = true;
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return succeed;
  });
  frmAbout& about = windows_->Show<frmAbout>();
  Click(about.Label5);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), "https");
  EXPECT_TRUE(messages_.shown.empty());

  succeed = false;
  Click(about.Label5);
  EXPECT_EQ(messages_.shown.size(), 1u);

  opened.clear();
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "calc.exe", ""}) {
    OpenWebAddress(address);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(messages_.shown.size(), 5u);
  SetUrlOpener({});
}

// Each full-size window opens its own help window, once; the help outlives its opener.
TEST_F(ShellTest, EachQuickHelpOpensItsOwnHelpWindow) {
  home_.WriteLibrary({});
  struct Case {
    const char* name;
    std::function<QWidget*()> open;  // shows the window and returns its quick-help picture
    std::function<void()> close;
    std::function<bool()> help_loaded;
    const char* title;
  };
  Windows& w = *windows_;
  const Case cases[] = {
      {"library", [&] { return Child(&w.Show<Form1>(), "Image14"); }, [&] { w.Unload<Form1>(); },
       [&] { return w.IsLoaded<Help1>(); }, "Library Help"},
      {"review", [&] { return Child(&w.Show<Form2>(), "Image14"); }, [&] { w.Unload<Form2>(); },
       [&] { return w.IsLoaded<Start>(); }, "Edit Help"},
      {"simplify", [&] { return Child(&w.Show<Hlib>(), "Image14"); }, [&] { w.Unload<Hlib>(); },
       [&] { return w.IsLoaded<frmSimple>(); }, "Simplify Equation Help"},
      {"wizard", [&] { return Child(&w.Show<Step>(), "Image14"); }, [&] { w.Unload<Step>(); },
       [&] { return w.IsLoaded<WizHelp>(); }, "Equation Wizard Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* picture = c.open();
    EXPECT_EQ(picture->toolTip(), "Quick Help");
    EXPECT_TRUE(ShowsHand(picture));
    Click(picture);
    ASSERT_TRUE(c.help_loaded());
    auto open_copies = [&] {
      const QWidgetList tops = QApplication::topLevelWidgets();
      return std::count_if(tops.cbegin(), tops.cend(), [&](QWidget* top) {
        return top->windowTitle() == c.title && top->isVisible();
      });
    };
    EXPECT_EQ(open_copies(), 1);
    Click(picture);
    EXPECT_EQ(open_copies(), 1) << "a second click opens no second copy";
    c.close();
    ProcessDeferred();
    EXPECT_TRUE(c.help_loaded()) << "closing the opener leaves the help open";
  }
  // Every help window is its own: four different ones are open now.
  EXPECT_TRUE(w.IsLoaded<Help1>() && w.IsLoaded<Start>() && w.IsLoaded<frmSimple>() &&
              w.IsLoaded<WizHelp>());
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(ShellTest, HelpWindowsAreFixedToolWindowsWithTheirPictures) {
  Help1& help = windows_->Show<Help1>();
  EXPECT_TRUE(help.windowFlags() & Qt::Tool);
  EXPECT_TRUE(help.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(help.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(help.minimumSize(), help.maximumSize());
  EXPECT_TRUE(Child<QLabel>(&help, "Label1")->text().contains("\nYou may edit your data"));
  for (const char* name : {"Image1", "Image2"}) {
    auto* picture = Child<PictureButton>(&help, name);
    EXPECT_FALSE(picture->grab().toImage().isNull());
    EXPECT_TRUE(QFile::exists(picture->Resource())) << picture->Resource().toStdString();
  }
  for (const char* name : {"help_review.png", "help_review_variables.png", "help_simplify.png",
                           "help_simplify_steps.png", "help_wizard.png"}) {
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/pictures/") + name)) << name;
  }
}

// The library and simplify help tell how Calvex computes, one example a rule: each shows whole,
// inside its window, and each example gives what the engine gives.
TEST_F(ShellTest, LibraryAndSimplifyHelpTellHowCalvexComputes) {
  const QRegularExpression example(QStringLiteral("(\\S+) gives (-?\\d*\\.?\\d+)"));
  for (QWidget* help : {static_cast<QWidget*>(&windows_->Show<Help1>()),
                        static_cast<QWidget*>(&windows_->Show<frmSimple>())}) {
    SCOPED_TRACE(help->objectName().toStdString());
    ExpectNoCaptionCut(*help);
    auto* rules = Child<QLabel>(help, "Label11");
    EXPECT_LE(rules->geometry().bottom(), help->height());
    EXPECT_TRUE(rules->text().contains("-2^2 gives 4"));
    int examples = 0;
    Engine engine;
    for (auto found = example.globalMatch(rules->text()); found.hasNext(); ++examples) {
      const QRegularExpressionMatch match = found.next();
      SCOPED_TRACE(match.captured(0).toStdString());
      EXPECT_EQ(engine.EncodeAndEvaluate(match.captured(1).toStdString()),
                match.captured(2).toStdString());
    }
    EXPECT_EQ(examples, 5);
  }
}

TEST_F(ShellTest, CloseUnloadsEveryWindow) {
  home_.WriteLibrary({});
  MDIForm1& frame = windows_->Frame();
  windows_->Show<Form1>();
  windows_->Show<MessBox2>();
  Click(frame.closeme);
  EXPECT_FALSE(windows_->IsLoaded<Form1>());
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(stops_.descriptions.empty());
}

// Two copies on one data folder could overwrite each other's entries: the later one hands over.
TEST(SingleInstanceTest, ASecondCopyAsksTheFirstToShowItself) {
  QTemporaryDir folder;
  SingleInstance first(folder.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::Acquired);
  int requests = 0;
  first.OnShowRequest([&] { ++requests; });

  SingleInstance second(folder.path());
  EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::AnotherRuns);
  EXPECT_TRUE(second.AskRunningToShow());
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }, kPatienceMs));

  SingleInstance elsewhere(folder.path() + "/other");
  EXPECT_EQ(elsewhere.Acquire(), SingleInstance::Outcome::Acquired);
}

TEST(SingleInstanceTest, ALockLeftByAKilledCopyIsTakenOver) {
  QTemporaryDir folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance killed(folder.path());
    if (killed.Acquire() != SingleInstance::Outcome::Acquired) _exit(3);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not take the lock";
  SingleInstance next(folder.path());
  EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::Acquired);
}

// A request arrives as a signal, which may interrupt code about to read errno. The handler must
// leave errno as it found it, also when its pipe is full (more requests than the event loop has
// read yet) and its write fails.
TEST(SingleInstanceTest, ARequestLeavesErrnoAsItWas) {
  QTemporaryDir folder;
  SingleInstance first(folder.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::Acquired);
  int requests = 0;
  first.OnShowRequest([&] { ++requests; });
  for (int i = 0; i < 200000; ++i) {  // well past what a pipe holds
    errno = EDOM;
    std::raise(SIGUSR1);
    ASSERT_EQ(errno, EDOM) << "after request " << i;
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests >= 1; }, kPatienceMs));
}

// A copy that ends as usual hands the lock on and leaves no file naming it, so that a later start
// neither finds itself locked out nor signals a process that is gone.
TEST(SingleInstanceTest, TheLockGoesWithTheCopyThatEnds) {
  QTemporaryDir folder;
  auto first = std::make_unique<SingleInstance>(folder.path());
  ASSERT_EQ(first->Acquire(), SingleInstance::Outcome::Acquired);
  first.reset();
  SingleInstance asking(folder.path());
  EXPECT_FALSE(asking.AskRunningToShow());
  SingleInstance next(folder.path());
  EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::Acquired);
}

// A private runtime folder for one test, as the session provides it; restores the old one.
class ScopedRuntimeFolder {
 public:
  explicit ScopedRuntimeFolder(std::optional<QByteArray> value)
      : old_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                 ? std::optional(qgetenv("XDG_RUNTIME_DIR"))
                 : std::nullopt) {
    Set(value);
  }
  ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
  ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;
  ~ScopedRuntimeFolder() { Set(old_); }

 private:
  static void Set(const std::optional<QByteArray>& value) {
    if (value) {
      qputenv("XDG_RUNTIME_DIR", *value);
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<QByteArray> old_;
};

// Makes path a folder that only its owner may enter, as a session's runtime folder is.
bool MakeOwnerOnlyFolder(const QString& path) {
  return QDir().mkpath(path) &&
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList AllNamesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// The lock lies in the data folder itself, which a first run has not made yet, whatever the
// environment says of a runtime folder: a copy started with XDG_RUNTIME_DIR and one started
// without it (su, cron, some ssh sessions) meet the same lock.
TEST(SingleInstanceTest, OneLockPerDataFolderWhateverTheEnvironment) {
  QTemporaryDir root;
  const QString runtime = root.path() + "/runtime";
  ASSERT_TRUE(MakeOwnerOnlyFolder(runtime));
  struct Case {
    const char* name;
    std::optional<QByteArray> runtime;
  };
  const Case kCases[] = {
      {"private runtime folder", runtime.toLocal8Bit()},
      {"unset", std::nullopt},
      {"empty", ""},
      {"relative", "runtime"},
      {"missing", (root.path() + "/missing").toLocal8Bit()},
  };
  int round = 0;
  for (const Case& first_env : kCases) {
    for (const Case& second_env : kCases) {
      SCOPED_TRACE(std::string(first_env.name) + ", then " + second_env.name);
      const QString data_folder = root.path() + QString("/home%1/Calvex").arg(++round);
      std::optional<SingleInstance> first;
      {
        const ScopedRuntimeFolder runtime_folder(first_env.runtime);
        first.emplace(data_folder);
      }
      EXPECT_EQ(first->LockPath(), data_folder + "/.calvex.lock");
      ASSERT_EQ(first->Acquire(), SingleInstance::Outcome::Acquired)
          << first->Failure().toStdString();
      EXPECT_TRUE(QFileInfo(first->LockPath()).isFile());
      const ScopedRuntimeFolder runtime_folder(second_env.runtime);
      SingleInstance second(data_folder);
      EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::AnotherRuns);
    }
  }
  EXPECT_EQ(AllNamesIn(runtime), QStringList()) << "nothing is left in the runtime folder";
}

// Whatever stands at the lock's name, if it is not another copy's lock the user is told why, so
// that the program neither ends silently nor runs unguarded.
TEST(SingleInstanceTest, ALockThatCannotBeUsedIsAFailureWithItsCause) {
  QTemporaryDir root;
  struct Case {
    const char* name;
    std::function<bool(const QString&)> block;  // puts something at the lock's name
    const char* cause;
  };
  const Case kCases[] = {
      {"a folder", [](const QString& lock) { return QDir().mkpath(lock); }, "Is a directory"},
      {"a link",
       [&](const QString& lock) {
         return QFile(root.path() + "/elsewhere").open(QIODevice::WriteOnly) &&
                QFile::link(root.path() + "/elsewhere", lock);
       },
       "it is a symbolic link"},
      {"a named pipe",
       [](const QString& lock) { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; },
       "it is not a regular file"},
      {"a file of another user",
       [](const QString& lock) {
         QFile file(lock);
         return file.open(QIODevice::WriteOnly) &&
                ::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0;
       },
       "it belongs to another user"},
  };
  int round = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (QByteArray(c.name) == "a file of another user" && ::geteuid() != 0) continue;
    SingleInstance instance(root.path() + QString("/home%1/Calvex").arg(++round));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(instance.LockPath()).absolutePath()));
    ASSERT_TRUE(c.block(instance.LockPath()));
    EXPECT_EQ(instance.Acquire(), SingleInstance::Outcome::Failed);
    EXPECT_EQ(
        instance.Failure(),
        QString("Calvex cannot use its lock file \"%1\": %2").arg(instance.LockPath(), c.cause));
  }
}

// Copies exclude each other whenever their data folders are the same folder, however its path is
// spelt: through a symbolic link, with "." and "..", with a trailing separator, or from another
// temporary folder; with a runtime folder in the environment or none.
TEST(SingleInstanceTest, EverySpellingOfTheDataFolderSharesOneLock) {
  QTemporaryDir root;
  const QString runtime = root.path() + "/runtime";
  ASSERT_TRUE(MakeOwnerOnlyFolder(runtime));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/real/share"));
  ASSERT_TRUE(QFile::link(root.path() + "/real/share", root.path() + "/linked"));
  const QString folder = root.path() + "/real/share/Calvex";  // made by the first Acquire
  struct Spelling {
    const char* name;
    QString path;
    const char* temporary_folder;
  };
  const Spelling kSpellings[] = {
      {"through a link", root.path() + "/linked/Calvex", nullptr},
      {"dot and dot-dot", root.path() + "/real/./share/../share/Calvex", nullptr},
      {"trailing separator", folder + "/", nullptr},
      {"another temporary folder", folder, "/var/tmp"},
  };
  for (const std::optional<QByteArray>& runtime_value :
       {std::optional(runtime.toLocal8Bit()), std::optional<QByteArray>()}) {
    SCOPED_TRACE(runtime_value ? "with a runtime folder" : "without one");
    const ScopedRuntimeFolder runtime_folder(runtime_value);
    SingleInstance first(folder);
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::Acquired) << first.Failure().toStdString();
    for (const Spelling& spelling : kSpellings) {
      SCOPED_TRACE(spelling.name);
      const QByteArray old_tmpdir = qgetenv("TMPDIR");
      if (spelling.temporary_folder) qputenv("TMPDIR", spelling.temporary_folder);
      SingleInstance second(spelling.path);
      qputenv("TMPDIR", old_tmpdir);
      EXPECT_EQ(second.LockPath(), first.LockPath());
      EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::AnotherRuns);
    }
  }
}

// Killed copies leave their lock file behind; the next copy takes it over under the same name, so
// that the data folder holds one lock file however many copies were killed.
TEST(SingleInstanceTest, KilledCopiesLeaveOneLockFileBehind) {
  QTemporaryDir root;
  const QString data_folder = root.path() + "/share/Calvex";
  ASSERT_TRUE(QDir().mkpath(data_folder));
  for (int kill = 0; kill < 3; ++kill) {
    SCOPED_TRACE(kill);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SingleInstance killed(data_folder);
      if (killed.Acquire() != SingleInstance::Outcome::Acquired) _exit(3);
      raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not take the lock";
    EXPECT_EQ(AllNamesIn(root.path()), QStringList{"share"});
    EXPECT_EQ(AllNamesIn(data_folder), QStringList{".calvex.lock"});
  }
  SingleInstance next(data_folder);
  EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::Acquired);
}

// A later copy signals the first as soon as the first's process number can be read. The first
// must already handle the signal then: unhandled, the request would end it.
TEST(SingleInstanceTest, ARequestAsSoonAsTheFirstIsKnownIsHandled) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    QTemporaryDir folder;
    const QByteArray lock = QFile::encodeName(SingleInstance(folder.path()).LockPath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SingleInstance first(folder.path());
      bool asked = false;
      first.OnShowRequest([&] { asked = true; });
      if (first.Acquire() != SingleInstance::Outcome::Acquired) _exit(3);
      while (!asked) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      _exit(0);
    }
    // Read the number the moment it is there, and ask at once.
    long pid = 0;
    int status = 0;
    while (pid <= 0) {
      ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child ended before it was asked";
      QFile file(QFile::decodeName(lock));
      if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        if (text.endsWith('\n')) pid = text.trimmed().toLong();
      }
    }
    ASSERT_EQ(pid, child);
    ASSERT_EQ(::kill(child, SIGUSR1), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " : "exit status ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  }
}

}  // namespace
}  // namespace calvex::test
