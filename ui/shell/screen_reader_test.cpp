// What a screen reader finds in every window: the names and roles it speaks, the order the focus
// takes, the whole text of a box, and what it is told when a result appears.

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <map>
#include <vector>

#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/about.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/maker.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/test_support.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/key_filter.h"
#include "ui/toolkit/access.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"
#include "ui/wizard/tims.h"

namespace calvex::test {
namespace {

QAccessibleInterface* Access(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

QString SpokenName(QObject* object) { return Access(object)->text(QAccessible::Name); }

class ScreenReaderTest : public WindowTest {
 protected:
  ScreenReaderTest() {
    home_.WriteLibrary(RecordBytes("Circle area", "3.1416*r^2", "r = ", "pi r squared"));
  }

  // What the window's announcements say now; empty when it has told nothing.
  static QString Announced(QWidget* window) {
    auto* announcer = window->findChild<QWidget*>(QStringLiteral("Announcement"));
    if (!announcer) return {};
    QAccessibleInterface* access = Access(announcer);
    EXPECT_EQ(access->role(), QAccessible::Notification);
    return access->text(QAccessible::Name);
  }
};

// A screen reader reads a text box's words from its attribute runs; Qt's line edit answers each
// offset with an empty run, so the reader left out the last character ("3.1416*r^" for
// "3.1416*r^2"). Every offset lies in a run that covers it, and together they cover the text.
TEST_F(ScreenReaderTest, ATextBoxIsReadWhole) {
  ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  Click(library.lbl[0]);
  Click(library.newer);
  MessBox2& entry = windows_->Get<MessBox2>();
  QTest::keyClicks(entry.Text2, "2");
  Click(entry.Label1);
  ASSERT_EQ(entry.Text4->text(), "12.5664");
  for (QLineEdit* box : {library.bormula, entry.Text4}) {
    SCOPED_TRACE(box->objectName().toStdString());
    QAccessibleTextInterface* text = Access(box)->textInterface();
    ASSERT_NE(text, nullptr);
    const int count = text->characterCount();
    EXPECT_EQ(text->text(0, count), box->text());
    int covered = 0;
    for (int offset = 0; offset < count; offset = covered) {
      int start = -1;
      int end = -1;
      text->attributes(offset, &start, &end);
      ASSERT_LE(start, offset);
      ASSERT_GT(end, offset) << "an empty run at " << offset;
      covered = end;
    }
    EXPECT_EQ(covered, count);
  }
}

// Every window a screen reader meets names itself: the frame and the windows with a title bar are
// frames or dialogs named by their caption (the about window by its own name, not the frame's),
// the borderless dialogs are dialogs, and the full-size windows inside the frame are named panes.
TEST_F(ScreenReaderTest, EveryWindowHasARoleAndAName) {
  MDIForm1& frame = ActiveFrame();
  Click(windows_->Show<Form1>().lbl[0]);
  struct Want {
    QWidget* window;
    QAccessible::Role role;
    const char* name;
  };
  const std::vector<Want> wants = {
      {&frame, QAccessible::Window, "Kelvodanware Calvex"},
      {&windows_->Show<Form1>(), QAccessible::Pane, "Library"},
      {&windows_->Show<MessBox2>(), QAccessible::Dialog, "Enter numerical data"},
      {&windows_->Show<Form3>(), QAccessible::Dialog, "Calvex"},
      {&windows_->Show<Step>(), QAccessible::Pane, "Equation Wizard"},
      {&windows_->Show<Step2>(), QAccessible::Dialog, "Edit Step"},
      {&windows_->Show<MessBox>(), QAccessible::Dialog, "Calvex"},
      {&windows_->Show<Hlib>(), QAccessible::Pane, "Simplify Equation"},
      {&windows_->Show<frmAbout>(), QAccessible::Dialog, "About Calvex"},
      {&windows_->Show<Help1>(), QAccessible::Dialog, "Library Help"},
      {&windows_->Show<Start>(), QAccessible::Dialog, "Edit Help"},
      {&windows_->Show<frmSimple>(), QAccessible::Dialog, "Simplify Equation Help"},
      {&windows_->Show<WizHelp>(), QAccessible::Dialog, "Equation Wizard Help"},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.window->objectName().toStdString());
    EXPECT_EQ(Access(want.window)->role(), want.role);
    EXPECT_EQ(SpokenName(want.window), want.name);
  }
  EXPECT_EQ(windows_->Get<frmAbout>().windowTitle(), "Kelvodanware Calvex") << "the caption stays";
  Form2& review = windows_->Show<Form2>();
  EXPECT_EQ(SpokenName(&review), "Add to Library");
  review.SetEditing();
  EXPECT_EQ(SpokenName(&review), "Edit Equation");
}

// The about window is read as it opens, as a dialog's texts are: the product, its version and
// build in one line, the maker's credit and notice, and the link's invitation.
TEST_F(ScreenReaderTest, TheAboutWindowIsReadAsItOpens) {
  ActiveFrame();
  frmAbout& about = windows_->Show<frmAbout>();
  QAccessibleInterface* access = Access(&about);
  ASSERT_EQ(access->role(), QAccessible::Dialog);
  QStringList read;
  for (int i = 0; i < access->childCount(); ++i) {
    QAccessibleInterface* child = access->child(i);
    if (child->role() == QAccessible::StaticText && !child->text(QAccessible::Name).isEmpty()) {
      read << child->text(QAccessible::Name);
    }
  }
  EXPECT_EQ(read.value(0), "Calvex Standard version, Build 1.0");
  EXPECT_EQ(read.value(1), QString::fromUtf8(maker::kCreditLine));
  EXPECT_EQ(read.value(2), QString::fromUtf8(maker::kRightsNotice));
  EXPECT_EQ(read.value(3), "Follow link for more products.");
  EXPECT_EQ(read.size(), 4) << read.join(" | ").toStdString();
}

// Every object a screen reader can reach in a window: its name and role, depth first.
void Reachable(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
  found.push_back(node);
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i)) Reachable(child, found);
  }
}

// No object is exposed by its control's name ("Image2", "Label7"): a picture that tells something
// says what, one that only decorates is not there to find. In each window, with the frame around
// the full-size ones, no two buttons share a name: three times "Close" tells nothing.
TEST_F(ScreenReaderTest, NoPictureByItsControlNameAndNoTwoButtonsAlike) {
  MDIForm1& frame = ActiveFrame();
  Click(windows_->Show<Form1>().lbl[0]);
  const std::vector<std::function<QWidget*()>> opens = {
      [&] { return &windows_->Show<Form1>(); },     [&] { return &windows_->Show<Step>(); },
      [&] { return &windows_->Show<Hlib>(); },      [&] { return &windows_->Show<Form2>(); },
      [&] { return &windows_->Show<MessBox2>(); },  [&] { return &windows_->Show<frmAbout>(); },
      [&] { return &windows_->Show<Help1>(); },     [&] { return &windows_->Show<Start>(); },
      [&] { return &windows_->Show<frmSimple>(); }, [&] { return &windows_->Show<WizHelp>(); },
  };
  const QRegularExpression control_name(QStringLiteral("^(Image|Label|Picture|Text)\\d"));
  for (const auto& open : opens) {
    QWidget* window = open();
    SCOPED_TRACE(window->objectName().toStdString());
    std::vector<QAccessibleInterface*> found;
    Reachable(Access(window->isWindow() ? window : &frame), found);
    std::map<QString, int> buttons;
    for (QAccessibleInterface* node : found) {
      const QString name = node->text(QAccessible::Name);
      EXPECT_FALSE(control_name.match(name).hasMatch()) << name.toStdString();
      if (node->role() == QAccessible::Button && node->state().invisible == false) {
        ++buttons[name];
      }
    }
    for (const auto& [name, count] : buttons) {
      if (name.startsWith(QStringLiteral("Free slot"))) continue;
      EXPECT_EQ(count, 1) << name.toStdString();
    }
  }
  for (QWidget* decoration : {static_cast<QWidget*>(windows_->Get<Hlib>().Image2)}) {
    QAccessibleInterface* window = Access(decoration->window() == &frame
                                              ? decoration->parentWidget()
                                              : decoration->window());
    EXPECT_EQ(window->indexOfChild(Access(decoration)), -1) << "the ruled paper is there to find";
  }
}

// Space on a title selects it, and the title says so: it becomes the selected one, which a screen
// reader speaks at once; the title chosen before is no longer selected.
TEST_F(ScreenReaderTest, ASelectedTitleSaysSo) {
  home_.WriteLibrary(RecordBytes("Circle area", "3.1416*r^2", "r = ", "pi r squared") +
                     RecordBytes("Double", "x * 2", "x = ", "twice"));
  ActiveFrame();
  Form1& library = windows_->Show<Form1>();
  library.lbl[0]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(library.lbl[0], Qt::Key_Space);
  EXPECT_TRUE(Access(library.lbl[0])->state().selected);
  EXPECT_FALSE(Access(library.lbl[1])->state().selected);
  library.lbl[1]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(library.lbl[1], Qt::Key_Space);
  EXPECT_TRUE(Access(library.lbl[1])->state().selected);
  EXPECT_FALSE(Access(library.lbl[0])->state().selected);
}

// Left and Right move along the frame's strip as in a menu bar, round from either end; Tab walks it
// as before.
TEST_F(ScreenReaderTest, ArrowsMoveAlongTheStrip) {
  MDIForm1& frame = ActiveFrame();
  windows_->Show<Step>();
  const std::vector<LabelButton*> strip = {frame.newer,   frame.Label3, frame.lblSimple,
                                           frame.aboutme, frame.lblMin, frame.closeme};
  frame.newer->setFocus(Qt::ShortcutFocusReason);
  for (std::size_t i = 1; i <= strip.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), strip[i % strip.size()]) << "Right " << i;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), frame.closeme);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), frame.lblMin);
}

// A refused character is not typed, and the platform's bell tells so, in every box with a key
// filter; an accepted one rings nothing.
TEST_F(ScreenReaderTest, ARefusedCharacterRings) {
  int rings = 0;
  SetBeepHook([&] { ++rings; });
  ActiveFrame();
  Step& wizard = windows_->Show<Step>();
  Hlib& simplify = windows_->Show<Hlib>();
  struct Case {
    const char* name;
    std::function<QLineEdit*()> box;
    const char* typed;
    int want_rings;
  };
  const Case cases[] = {
      {"wizard, refused sign", [&] { return windows_->Show<Step>().Text1; }, "#", 1},
      {"wizard, letter", [&] { return windows_->Show<Step>().Text1; }, "a", 1},
      {"wizard, digit", [&] { return windows_->Show<Step>().Text1; }, "7", 0},
      {"simplify, refused sign", [&] { return windows_->Show<Hlib>().Text1; }, "#", 1},
      {"simplify, letter", [&] { return windows_->Show<Hlib>().Text1; }, "x", 1},
      {"simplify, bracket", [&] { return windows_->Show<Hlib>().Text1; }, "(", 0},
      {"edit step, refused sign", [&] { return windows_->Show<Step2>().Text1; }, "=", 1},
      {"edit step, letter", [&] { return windows_->Show<Step2>().Text1; }, "s", 0},
  };
  (void)wizard;
  (void)simplify;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rings = 0;
    QLineEdit* box = c.box();
    box->setFocus();
    QTest::keyClicks(box, QString::fromLatin1(c.typed));
    EXPECT_EQ(rings, c.want_rings);
  }
  SetBeepHook({});
}

// When a full-size window shows, the focus goes to the window before its field: a screen reader
// then says the window's name and its prompt, then the field's name. Given the field at once, the
// reader took the field's earlier caret event for the focus and said nothing.
TEST_F(ScreenReaderTest, AFullSizeWindowTakesTheFocusBeforeItsField) {
  MDIForm1& frame = ActiveFrame();
  std::vector<QWidget*> focused;
  QObject watching;  // ends the recording with the test
  QObject::connect(qApp, &QApplication::focusChanged, &watching,
                   [&](QWidget*, QWidget* now) { focused.push_back(now); });
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<QWidget*()> window;
    std::function<QWidget*()> field;
  };
  const Case cases[] = {
      {"simplify", [&] { Click(frame.lblSimple); }, [&] { return &windows_->Get<Hlib>(); },
       [&] { return windows_->Get<Hlib>().Text1; }},
      {"wizard", [&] { Click(frame.Label3); }, [&] { return &windows_->Get<Step>(); },
       [&] { return windows_->Get<Step>().Text1; }},
      {"library", [&] { Click(frame.newer); }, [&] { return &windows_->Get<Form1>(); },
       [] { return nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    focused.clear();
    c.open();
    ASSERT_GE(focused.size(), 1u);
    QWidget* field = c.field();
    if (field) {
      ASSERT_GE(focused.size(), 2u);
      EXPECT_EQ(focused[focused.size() - 2], c.window());
      EXPECT_EQ(focused.back(), field);
    } else {
      EXPECT_EQ(focused.back(), c.window());
    }
  }
}

// The steps are heard: each shown row takes the focus by Tab after the field, read whole as
// "Step1: (1+1) = 2"; rows not shown are skipped. Showing the steps tells how many there are and
// the last one, also when none could be worked out.
TEST_F(ScreenReaderTest, TheStepsAreReadRowByRow) {
  ActiveFrame();
  Hlib& hlib = windows_->Show<Hlib>();
  ASSERT_EQ(QApplication::focusWidget(), hlib.Text1);
  QTest::keyClicks(hlib.Text1, "(1+1)*3");
  QTest::keyClick(hlib.Text1, Qt::Key_Return);
  EXPECT_EQ(Announced(&hlib), "2 steps. Step2: (2*3) = 6");
  QTest::keyClick(hlib.Text1, Qt::Key_Tab);
  QWidget* row = QApplication::focusWidget();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->objectName(), "StepRow(0)");
  EXPECT_EQ(SpokenName(row), "Step1: (1+1) = 2");
  EXPECT_EQ(Access(row)->role(), QAccessible::StaticText);
  QTest::keyClick(row, Qt::Key_Tab);
  EXPECT_EQ(SpokenName(QApplication::focusWidget()), "Step2: (2*3) = 6");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "Image1") << "the hidden rows are skipped";

  // A long expression shows its value on the last row, and a text without a value no row.
  hlib.Text1->setFocus();
  hlib.Text1->setText("((((((((1+1)+1)+1)+1)+1)+1)+1)+1)");
  QTest::keyClick(hlib.Text1, Qt::Key_Return);
  EXPECT_EQ(Announced(&hlib), "6 steps. Result: 4 steps not shown = 9");
  EXPECT_EQ(SpokenName(hlib.findChild<QWidget*>("StepRow(5)")), "Result: 4 steps not shown = 9");
  hlib.Text1->setText("5/0");
  QTest::keyClick(hlib.Text1, Qt::Key_Return);
  EXPECT_EQ(Announced(&hlib), "No step could be worked out.");
}

// The wizard's result and each step it lists are told as they appear, wherever the focus is.
TEST_F(ScreenReaderTest, TheWizardTellsItsStepsAndResult) {
  ActiveFrame();
  Step& wizard = windows_->Show<Step>();
  QTest::keyClicks(wizard.Text1, "12 * 11");
  QTest::keyClick(wizard.Text1, Qt::Key_Return);
  EXPECT_EQ(Announced(&wizard), "Step 1: (12 * 11)");
  wizard.lblDone->setFocus(Qt::TabFocusReason);
  QTest::keyClick(wizard.lblDone, Qt::Key_Space);
  EXPECT_EQ(Announced(&wizard), "Result: 132");
}

}  // namespace
}  // namespace calvex::test
