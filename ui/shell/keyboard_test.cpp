// Every window by keyboard alone, and every action as a screen reader sees it.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/about.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/test_support.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"
#include "ui/wizard/tims.h"

namespace calvex::test {
namespace {

class KeyboardTest : public WindowTest {
 protected:
  // Presses Tab (or Shift+Tab) until the target has the focus; false when a whole round of the
  // focus chain never reached it.
  static bool TabTo(QWidget* target, bool backwards = false) {
    for (int i = 0; i < 80; ++i) {
      if (QApplication::focusWidget() == target) return true;
      QWidget* from = QApplication::focusWidget();
      if (!from) from = QApplication::activeWindow();
      if (!from) return false;
      QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return QApplication::focusWidget() == target;
  }

  // Every widget the focus reaches by Tab from the current one, in order, until it comes back.
  static std::vector<QWidget*> FocusChain() {
    std::vector<QWidget*> chain;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 200; ++i) {
      QWidget* now = QApplication::focusWidget();
      if (!now || (i > 0 && now == start)) break;
      chain.push_back(now);
      QTest::keyClick(now, Qt::Key_Tab);
    }
    return chain;
  }

  static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
    ProcessDeferred();
  }

  static void Type(const QString& text) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyClicks(to, text);
  }

  // Two entries in the library, reached from the strip and the first one picked, by keyboard.
  Form1& LibraryByKeyboard() {
    home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared") +
                       RecordBytes("Double", "x * 2", "x = ", "twice"));
    Key(Qt::Key_F10);
    Key(Qt::Key_Return);  // "Library"
    Form1& library = windows_->Get<Form1>();
    EXPECT_TRUE(TabTo(library.lbl[0]));
    Key(Qt::Key_Space);
    return library;
  }

  // The wizard with its first step, 12 * 11, typed and submitted by keyboard.
  Step& WizardWithAStep() {
    home_.MakeFolder();
    Step& wizard = windows_->Show<Step>();
    EXPECT_EQ(QApplication::focusWidget(), wizard.Text1);
    Type("12 * 11");
    Key(Qt::Key_Return);
    return wizard;
  }

  static bool WaitActive(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, kPatienceMs);
  }
};

// A label button is a push button to the keyboard and to assistive technology: Tab reaches it (a
// click does not), Space and Enter press it, it shows a mark while it has the focus and looks
// as before without it, and a screen reader gets the role, the caption, the tool tip and a press
// action. A picture that only shows is none of this.
TEST_F(KeyboardTest, ALabelButtonIsAPushButton) {
  QWidget window;
  window.resize(300, 100);
  auto* button = static_cast<LabelButton*>(BuildControl(
      &window, {"go", Kind::LabelButton, 150, 150, 1095, 345, "Continue", kButtonLook, "Go on"}));
  auto* picture = BuildControl(&window, {"pic", Kind::Image, 1800, 150, 285, 270, "help"});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kPatienceMs));
  int presses = 0;
  QObject::connect(button, &LabelButton::clicked, [&] { ++presses; });

  EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus);
  button->clearFocus();  // the window's first control took it when the window showed
  const QImage unfocused = button->grab().toImage();
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->hasFocus());
  QCoreApplication::processEvents();
  EXPECT_NE(button->grab().toImage(), unfocused) << "no focus mark";
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(button, key);
  EXPECT_EQ(presses, 3);
  button->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(button->grab().toImage(), unfocused) << "the look without focus changed";

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::Button);
  EXPECT_EQ(access->text(QAccessible::Name), "Continue");
  EXPECT_EQ(access->text(QAccessible::Description), "Go on");
  ASSERT_NE(access->actionInterface(), nullptr);
  EXPECT_TRUE(
      access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(presses, 4);

  button->setEnabled(false);
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(presses, 4) << "a disabled button takes no press";
  EXPECT_TRUE(access->state().disabled);
  EXPECT_NE(QAccessible::queryAccessibleInterface(picture)->role(), QAccessible::Button);
}

// Every action of every window is a button to a screen reader, with a name to announce, and the
// keyboard reaches it unless it is disabled or hidden.
TEST_F(KeyboardTest, EveryActionOfEveryWindowIsAButton) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  MDIForm1& frame = ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  Click(library.lbl[0]);
  const std::vector<QWidget*> windows = {&frame,
                                         &windows_->Show<Form2>(),
                                         &windows_->Show<Form3>(),
                                         &windows_->Show<MessBox>(),
                                         &windows_->Show<MessBox2>(),
                                         &windows_->Show<Step2>(),
                                         &windows_->Show<tims>(),
                                         &windows_->Show<frmAbout>(),
                                         &windows_->Show<Help1>(),
                                         &windows_->Show<Start>(),
                                         &windows_->Show<frmSimple>(),
                                         &windows_->Show<WizHelp>()};
  int buttons = 0;
  for (QWidget* window : windows) {
    for (LabelButton* button : window->findChildren<LabelButton*>()) {
      if (!button->IsButton()) continue;
      SCOPED_TRACE((window->objectName() + "." + button->objectName()).toStdString());
      ++buttons;
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
      EXPECT_EQ(access->role(), QAccessible::Button);
      const bool empty_title = button->text().isEmpty() && !qobject_cast<PictureButton*>(button) &&
                               button->accessibleName().isEmpty();
      if (!empty_title) {
        EXPECT_FALSE(access->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
      } else {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << "a free title slot is skipped";
      }
    }
  }
  EXPECT_GT(buttons, 40);
}

// F10 reaches the frame's strip, and Tab walks it as it reads, the minimise glyph and "X" too.
TEST_F(KeyboardTest, F10ReachesTheStrip) {
  MDIForm1& frame = ActiveFrame();
  Step& wizard = windows_->Show<Step>();
  ASSERT_EQ(QApplication::focusWidget(), wizard.Text1);
  Key(Qt::Key_F10);
  ASSERT_EQ(QApplication::focusWidget(), frame.newer);
  std::vector<QWidget*> strip;
  for (QWidget* w = frame.newer; strip.size() < 6; w = QApplication::focusWidget()) {
    strip.push_back(w);
    Key(Qt::Key_Tab);
  }
  const std::vector<QWidget*> want = {frame.newer,   frame.Label3, frame.lblSimple,
                                      frame.aboutme, frame.lblMin, frame.closeme};
  EXPECT_EQ(strip, want);
  // Space on "Simplify Equation" navigates as a click does.
  ASSERT_TRUE(TabTo(frame.lblSimple));
  Key(Qt::Key_Space);
  EXPECT_TRUE(windows_->IsLoaded<Hlib>());
  EXPECT_EQ(QApplication::focusWidget(), windows_->Get<Hlib>().Text1);
}

// The library by keyboard alone: pick an entry, compute it, edit it, delete it. Tab leaves the
// variable lines without a tab character, and never reaches the two boxes that hold the
// window's state.
TEST_F(KeyboardTest, TheLibraryByKeyboard) {
  MDIForm1& frame = ActiveFrame();
  Form1& library = LibraryByKeyboard();
  EXPECT_EQ(library.nLbl->text(), "Circle area");

  // Tab in the variable lines moves on.
  library.ident1->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 3; ++i) QTest::keyClick(library.ident1, Qt::Key_Tab);
  EXPECT_EQ(library.ident1->toPlainText(), "r =");
  EXPECT_NE(QApplication::focusWidget(), library.ident1);
  for (QWidget* reached : FocusChain()) {
    EXPECT_NE(reached, library.Text2);
    EXPECT_NE(reached, library.box1);
  }
  EXPECT_EQ(library.Text2->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(library.box1->isReadOnly());

  // Compute: the dialog takes the value and Enter computes.
  ASSERT_TRUE(TabTo(library.newer));
  Key(Qt::Key_Space);
  ASSERT_TRUE(windows_->IsLoaded<MessBox2>());
  MessBox2& entry = windows_->Get<MessBox2>();
  ASSERT_TRUE(WaitActive(entry));
  ASSERT_EQ(QApplication::focusWidget(), entry.Text2);
  Type("2");
  Key(Qt::Key_Return);
  EXPECT_EQ(entry.Text4->text(), "12.5664");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());

  // Edit: the review window takes the keyboard; Enter stores.
  ASSERT_TRUE(WaitActive(frame));
  ASSERT_TRUE(TabTo(library.Label3));
  Key(Qt::Key_Space);
  Form2& review = windows_->Get<Form2>();
  ASSERT_EQ(QApplication::focusWidget(), review.Text1);
  Type(" (r in cm)");
  Key(Qt::Key_Return);
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  EXPECT_EQ(library.lbl[0]->text(), "Circle area (r in cm)") << "the caret waits at the end";

  // Delete: the confirmation starts on "Cancel"; Escape keeps the entry, Enter on "Delete"
  // deletes it.
  ASSERT_TRUE(TabTo(library.lbl[1]));
  Key(Qt::Key_Space);
  ASSERT_TRUE(TabTo(library.deleteme));
  Key(Qt::Key_Space);
  Form3& confirm = windows_->Get<Form3>();
  ASSERT_TRUE(WaitActive(confirm));
  EXPECT_EQ(QApplication::focusWidget(), confirm.Label2);
  Key(Qt::Key_Return);  // on "Cancel"
  EXPECT_FALSE(windows_->IsLoaded<Form3>());
  EXPECT_TRUE(home_.ReadFile("evate.txt").contains("Double"));

  ASSERT_TRUE(WaitActive(frame));
  Form1& again = windows_->Get<Form1>();
  ASSERT_TRUE(TabTo(again.lbl[1]));
  Key(Qt::Key_Space);
  ASSERT_TRUE(TabTo(again.deleteme));
  Key(Qt::Key_Space);
  Form3& sure = windows_->Get<Form3>();
  ASSERT_TRUE(WaitActive(sure));
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), sure.Label1);
  Key(Qt::Key_Return);
  EXPECT_FALSE(home_.ReadFile("evate.txt").contains("Double"));
  EXPECT_TRUE(stops_.descriptions.empty());
}

// The wizard by keyboard alone: steps, a row put back into the field, Compute, and the hand-over
// to the library through the naming dialog, whose Escape cancels.
TEST_F(KeyboardTest, TheWizardByKeyboard) {
  MDIForm1& frame = ActiveFrame();
  Step& wizard = WizardWithAStep();
  ASSERT_TRUE(TabTo(wizard.StepText(1)));
  Key(Qt::Key_Space);
  EXPECT_EQ(wizard.Text1->text(), "(12 * 11)");
  ASSERT_EQ(QApplication::focusWidget(), wizard.Text1) << "typing goes on in the field";
  Type(" + 18");
  ASSERT_TRUE(TabTo(wizard.lblNext));
  Key(Qt::Key_Space);
  ASSERT_TRUE(TabTo(wizard.lblDone));
  Key(Qt::Key_Space);
  EXPECT_EQ(wizard.Text2->text(), "150")
      << wizard.StepText(1)->text().toStdString() << " | "
      << wizard.StepText(2)->text().toStdString() << " | " << wizard.Text1->text().toStdString();
  // A bracket brings the message box; Enter closes it and the wizard takes the keyboard again.
  wizard.Text1->setFocus(Qt::TabFocusReason);
  Type("(");
  MessBox& box = windows_->Get<MessBox>();
  ASSERT_TRUE(WaitActive(box));
  EXPECT_EQ(QApplication::focusWidget(), box.lblClear);
  Key(Qt::Key_Return);
  EXPECT_FALSE(windows_->IsLoaded<MessBox>());
  ASSERT_TRUE(WaitActive(frame));
  EXPECT_EQ(QApplication::focusWidget(), windows_->Get<Step>().Text1);

  ASSERT_TRUE(TabTo(wizard.lbl10));
  Key(Qt::Key_Space);
  tims& naming = windows_->Get<tims>();
  ASSERT_TRUE(WaitActive(naming));
  EXPECT_EQ(naming.accessibleName(), "Enter a Name for your Equation");
  naming.Text1->setFocus(Qt::TabFocusReason);
  Type("Sum");
  Key(Qt::Key_Return);
  EXPECT_EQ(naming.Text1->accessibleName(), "Enter a Description");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
}

// The simplify window by keyboard: Enter shows the steps.
TEST_F(KeyboardTest, SimplifyByKeyboard) {
  ActiveFrame();
  Hlib& hlib = windows_->Show<Hlib>();
  ASSERT_EQ(QApplication::focusWidget(), hlib.Text1);
  Type("(1+1)*3");
  Key(Qt::Key_Return);
  EXPECT_EQ(hlib.lblAnswer[1]->text(), "6");
  EXPECT_TRUE(hlib.lblAnswer[1]->isVisible());
}

// The edit-step dialog: Enter is "Done", Escape leaves the step as it was. Help and about windows
// close on Escape.
TEST_F(KeyboardTest, DialogsAnswerEnterAndEscape) {
  ActiveFrame();
  Step& wizard = windows_->Show<Step>();
  Type("1 + 2");
  Key(Qt::Key_Return);
  // The caption slides into place before its edit link shows: waited for, however slow the
  // machine, never for a fixed time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.EditLink(1)->isHidden(); }, kPatienceMs));
  ASSERT_TRUE(TabTo(wizard.EditLink(1)));
  Key(Qt::Key_Space);
  Step2& edit = windows_->Get<Step2>();
  ASSERT_TRUE(WaitActive(edit));
  ASSERT_EQ(QApplication::focusWidget(), edit.Text1);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(windows_->IsLoaded<Step2>());
  EXPECT_EQ(wizard.StepText(1)->text(), "(1 + 2)");

  const std::vector<std::function<CalvexWindow&()>> tools = {
      [&]() -> CalvexWindow& { return windows_->Show<frmAbout>(); },
      [&]() -> CalvexWindow& { return windows_->Show<Help1>(); },
      [&]() -> CalvexWindow& { return windows_->Show<WizHelp>(); },
  };
  for (const auto& open : tools) {
    CalvexWindow& tool = open();
    SCOPED_TRACE(tool.objectName().toStdString());
    ASSERT_TRUE(WaitActive(tool));
    QPointer<CalvexWindow> alive = &tool;
    QTest::keyClick(&tool, Qt::Key_Escape);
    ProcessDeferred();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  }
}

// A whole task by keyboard alone, across the windows, loses nothing: the naming dialog takes the
// name at once (a blank in "Circle area" must not press Cancel), and Cancel in the naming dialog
// or in the review window brings the wizard back with its steps; Continue stores the entry.
TEST_F(KeyboardTest, NamingAnEquationLosesNothing) {
  MDIForm1& frame = ActiveFrame();
  Step& wizard = WizardWithAStep();
  const auto add_to_library = [&]() -> tims& {
    EXPECT_TRUE(TabTo(wizard.lbl10));
    Key(Qt::Key_Space);
    tims& naming = windows_->Get<tims>();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&naming, kPatienceMs));
    EXPECT_EQ(QApplication::focusWidget(), naming.Text1) << "the name is typed first";
    return naming;
  };
  const auto wizard_is_back = [&] {
    ASSERT_TRUE(windows_->IsLoaded<Step>());
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.StepText(1)->text(), "(12 * 11)");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs)) << "the keyboard came back";
    EXPECT_EQ(QApplication::focusWidget(), wizard.Text1);
  };

  tims& naming = add_to_library();
  Type("Circle area");
  EXPECT_EQ(naming.Text1->text(), "Circle area");
  EXPECT_TRUE(windows_->IsLoaded<tims>()) << "the blank pressed Cancel";
  Key(Qt::Key_Escape);
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  wizard_is_back();

  // Through the four screens (Enter is a line break in the variable lines: Tab to Next), then
  // Cancel in the review window.
  const auto name_it = [&](tims& dialog) {
    for (const char* answer : {"Product", "twelve elevens", "a * b"}) {
      Type(answer);
      Key(Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), dialog.Text2);
    ASSERT_TRUE(TabTo(dialog.lblClear));
    Key(Qt::Key_Space);
  };
  name_it(add_to_library());
  ASSERT_FALSE(windows_->IsLoaded<tims>());
  Form2& review = windows_->Get<Form2>();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  EXPECT_EQ(review.Text1->text(), "Product");
  ASSERT_TRUE(TabTo(review.closeme));
  Key(Qt::Key_Space);
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  wizard_is_back();

  // And once more, stored with Enter.
  name_it(add_to_library());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  Key(Qt::Key_Return);
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  EXPECT_FALSE(windows_->IsLoaded<Step>()) << "the stored equation's wizard is done";
  EXPECT_EQ(home_.ReadFile("evate.txt").left(7), "Product");
  EXPECT_TRUE(messages_.shown.empty());
}

// A window covered by another takes no focus: Tab in the review window never walks into the
// library or the wizard behind it, whose hidden controls typing or Space would change.
TEST_F(KeyboardTest, ACoveredWindowTakesNoFocus) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  Click(library.lbl[0]);
  Click(library.Label3);
  Form2& editing = windows_->Get<Form2>();
  ASSERT_EQ(QApplication::focusWidget(), editing.Text1);
  for (QWidget* reached : FocusChain()) {
    EXPECT_FALSE(library.isAncestorOf(reached)) << reached->objectName().toStdString();
  }
  EXPECT_FALSE(library.isVisible());
  Click(editing.closeme);
  EXPECT_TRUE(library.isVisible()) << "the library comes back when the review closes";

  windows_->Unload<Form1>();
  Step& wizard = windows_->Show<Step>();
  Type("1 + 2");
  Click(wizard.lbl10);
  Form2& adding = windows_->Get<Form2>();
  windows_->Unload<tims>();
  adding.Text1->setFocus(Qt::TabFocusReason);
  for (QWidget* reached : FocusChain()) {
    EXPECT_FALSE(wizard.isAncestorOf(reached)) << reached->objectName().toStdString();
  }
}

// The library's Tab order reads as the eye does: the strip, the bar, the titles down the side,
// then the fields and the help; a free title slot is skipped.
TEST_F(KeyboardTest, TheLibraryTabOrderIsBarTitlesFields) {
  MDIForm1& frame = ActiveFrame();
  Form1& library = LibraryByKeyboard();
  frame.newer->setFocus(Qt::ShortcutFocusReason);
  const std::vector<QWidget*> want = {
      frame.newer,    frame.Label3,   frame.lblSimple,  frame.aboutme,  frame.lblMin,
      frame.closeme,  library.Label3, library.deleteme, library.newer,  library.closeme,
      library.lbl[0], library.lbl[1], library.bormula,  library.ident1, library.Image14};
  EXPECT_EQ(FocusChain(), want);
}

// A free title slot is no unnamed button to a screen reader: it is "Free slot n", unavailable,
// with nothing to press; a slot with a title is an ordinary button.
TEST_F(KeyboardTest, FreeTitleSlotsAreNamedAndUnavailable) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  for (int k = 1; k <= 15; ++k) {
    SCOPED_TRACE(k);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(library.lbl[k - 1]);
    ASSERT_NE(access, nullptr);
    const bool free = k > 1;
    EXPECT_EQ(access->text(QAccessible::Name),
              free ? QString("Free slot %1").arg(k) : QString("Circle area"));
    EXPECT_EQ(access->state().disabled, free);
    EXPECT_EQ(access->actionInterface()->actionNames().contains(
                  QAccessibleActionInterface::pressAction()),
              !free);
  }
}

// A message box starts on its button, and when it closes the keyboard goes back to the window
// that opened it, also without a window manager: after the solver's message the variable dialog
// has it, not the library's Compute behind it, and Enter there is "Done".
TEST_F(KeyboardTest, AMessageBoxGivesTheKeyboardBackToItsOpener) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  MDIForm1& frame = ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  ASSERT_TRUE(TabTo(library.lbl[0]));
  Key(Qt::Key_Space);
  ASSERT_TRUE(TabTo(library.newer));
  Key(Qt::Key_Space);
  MessBox2& entry = windows_->Get<MessBox2>();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&entry, kPatienceMs));
  Type("?");
  Key(Qt::Key_Return);
  Type("12.5664");
  {
    RealMessageBoxes boxes(messages_);
    Key(Qt::Key_Return);
    ASSERT_EQ(boxes.answered.size(), 1u);
    EXPECT_EQ(boxes.answered[0].text, "r = 2 gives 12.5664, and so does r = -2.");
    EXPECT_EQ(boxes.answered[0].focused_button, "OK") << "the keyboard is not on the button";
  }
  ASSERT_TRUE(QTest::qWaitForWindowActive(&entry, kPatienceMs));
  // The dialog, still open, has the keyboard on the value found.
  EXPECT_EQ(QApplication::focusWidget(), entry.Text4);
  EXPECT_EQ(entry.Text4->text(), "r = 2");
  Key(Qt::Key_Return);  // "Done"
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());
  // The dialog gone, its opener has the keyboard again.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));

  // A message from the frame's own windows goes back to the control that had the keyboard.
  {
    RealMessageBoxes boxes(messages_);
    library.bormula->clear();
    ASSERT_TRUE(TabTo(library.Label3));
    Key(Qt::Key_Space);  // "Edit" with no equation
    ASSERT_EQ(boxes.answered.size(), 1u);
    EXPECT_EQ(boxes.answered[0].text, "Choose an equation to edit");
  }
  EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  EXPECT_EQ(QApplication::focusWidget(), library.Label3);
}

// Every dialog gives the keyboard back to the window it came from when it closes, whichever way
// it closes; nothing activates that window but the program (no window manager here).
TEST_F(KeyboardTest, ClosingADialogGivesTheKeyboardBack) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  MDIForm1& frame = ActiveFrame();
  struct Case {
    const char* name;
    std::function<CalvexWindow&()> open;
    std::function<void(CalvexWindow&)> close;
  };
  // Presses an action of the library with its entry chosen.
  const auto in_library = [&](LabelButton* Form1::*action) {
    Form1& library = windows_->Show<Form1>();
    Click(library.lbl[0]);
    Click(library.*action);
  };
  const Case cases[] = {
      {"variable dialog by Escape",
       [&]() -> CalvexWindow& {
         in_library(&Form1::newer);
         return windows_->Get<MessBox2>();
       },
       [](CalvexWindow&) { Key(Qt::Key_Escape); }},
      {"delete confirmation by Cancel",
       [&]() -> CalvexWindow& {
         in_library(&Form1::deleteme);
         return windows_->Get<Form3>();
       },
       [](CalvexWindow&) { Key(Qt::Key_Return); }},
      {"wizard's message box",
       [&]() -> CalvexWindow& {
         windows_->Unload<Form1>();
         Step& wizard = windows_->Show<Step>();
         QTest::keyClicks(wizard.Text1, "(");
         return windows_->Get<MessBox>();
       },
       [](CalvexWindow&) { Key(Qt::Key_Return); }},
      {"help window by Escape", [&]() -> CalvexWindow& { return windows_->Show<WizHelp>(); },
       [](CalvexWindow& help) {
         QTest::keyClick(&help, Qt::Key_Escape);  // the help has no control to take the keyboard
         ProcessDeferred();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalvexWindow& dialog = c.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kPatienceMs));
    c.close(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  }
}

// The white buttons of the dialogs: the variable dialog's Next, the wizard's Next >, the edit
// dialog's Done, the naming dialog's Next, the message box's Close, the delete confirmation's two.
std::vector<LabelButton*> WhiteButtons(Windows& windows) {
  Form1& library = windows.Show<Form1>();
  Click(library.lbl[0]);
  Click(library.newer);
  Step& wizard = windows.Show<Step>();
  return {windows.Get<MessBox2>().Label1,   wizard.lblNext,
          windows.Show<Step2>().lblDone,    windows.Show<tims>().lblClear,
          windows.Show<MessBox>().lblClear, windows.Show<Form3>().Label1,
          windows.Show<Form3>().Label2};
}

// The pixels of an image for which the rule holds.
int PixelsWhere(const QImage& image, const std::function<bool(QRgb)>& rule) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += rule(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

// A dark colour scheme changes none of the design's colours: the dialogs' buttons stay black
// Arial on a white face, where a theme's light text would vanish.
TEST_F(KeyboardTest, DialogButtonsKeepTheirColoursUnderADarkPalette) {
  const QPalette system = QApplication::palette();
  QPalette dark(QColor(53, 53, 53), QColor(42, 42, 42));
  for (QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText}) {
    dark.setColor(role, QColor(238, 238, 236));
  }
  QApplication::setPalette(dark);
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  ActiveFrame();
  for (LabelButton* button : WhiteButtons(*windows_)) {
    SCOPED_TRACE((button->window()->objectName() + "." + button->objectName()).toStdString());
    button->clearFocus();
    const QImage face = button->grab().toImage();
    EXPECT_GT(PixelsWhere(face, [](QRgb pixel) { return pixel == QColor(kWhite).rgb(); }),
              face.width() * face.height() / 2)
        << "no white face";
    EXPECT_GT(PixelsWhere(face, [](QRgb pixel) { return qGray(pixel) < 40; }), 15)
        << "no black caption";
  }
  QApplication::setPalette(system);
}

// The focus mark shows on every white button of the dark dialogs, in black on the white face: a
// keyboard user sees whether Enter deletes.
TEST_F(KeyboardTest, TheFocusMarkShowsOnTheWhiteButtonsOfTheDarkDialogs) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416 * r ^ 2", "r = ", "pi r squared"));
  ActiveFrame();
  for (LabelButton* button : WhiteButtons(*windows_)) {
    SCOPED_TRACE((button->window()->objectName() + "." + button->objectName()).toStdString());
    ASSERT_TRUE(WaitActive(*button->window()));
    button->clearFocus();
    QCoreApplication::processEvents();
    const QImage without = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const QImage with = button->grab().toImage();
    int changed = 0;
    int dark = 0;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        ++changed;
        if (qGray(with.pixel(x, y)) < 64) ++dark;
      }
    }
    EXPECT_GT(changed, 20) << "no focus mark";
    EXPECT_EQ(dark, changed) << "the mark does not stand out from the white face";
  }
}

}  // namespace
}  // namespace calvex::test
