/*
 * Exercises the equation wizard (Step), its edit-step dialog (Step2), the naming dialog (tims) and
 * BuildVariableList through the WindowTest fixture, which supplies windows_, home_, messages_ and
 * stops_. The tests drive the windows only by simulated keys and clicks, so every input passes
 * through the same key filters and button handlers a user reaches. They then check texts,
 * visibility, geometry (written in twips and converted with Px or PxRect) and the recorded
 * messages and stops. AddToLibraryTest builds on WizardTest with HandOver, which carries one
 * wizard state through Add to Library into tims and the review window Form2. Tests that unload or
 * replace a window call ProcessDeferred before looking it up again.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ui/library/form2.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/test_support.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/twips.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"
#include "ui/wizard/tims.h"

namespace calvex::test {
namespace {

// Label7 shows the first question while no step is listed and the second one once a submission has
// succeeded, as OpensEmpty, WorkedExample and ClearStartsAfresh check.
constexpr char kFirstQuestion[] = "What is the first step for your equation?";
constexpr char kNextQuestion[] = "What is the next step for your equation?";

// Helpers that open the wizard and feed it steps the way a user would, so the key filter and the
// Next and Enter paths are all taken.
class WizardTest : public WindowTest {
 protected:
  // The returned reference stays valid only until the wizard is unloaded; tests that unload it
  // call OpenWizard again rather than keep the old reference.
  Step& OpenWizard() {
    windows_->Frame().show();
    return windows_->Show<Step>();
  }

  // Types the step into the field and submits it with "Next >".
  static void Submit(Step& wizard, const QString& keys) {
    // The keys go through the wizard's filter, so letters vanish and a bracket brings up the
    // message box instead of reaching the field; an empty `keys` submits an empty field.
    QTest::keyClicks(wizard.Text1, keys);
    Click(wizard.lblNext);
  }

  // The user's own words: 12 * 11, then row 1 and + 18, then row 2 and / 14.
  static void BuildWorkedExample(Step& wizard) {
    // Trace: "12 * 11" becomes row 1 "(12 * 11)"; clicking row 1 puts its text into the emptied
    // field, " + 18" follows, and Next makes row 2 "((12 * 11) + 18)"; likewise row 3 is "(((12 *
    // 11) + 18) / 14)".
    Submit(wizard, "12 * 11");
    Click(wizard.StepText(1));
    Submit(wizard, " + 18");
    Click(wizard.StepText(2));
    Submit(wizard, " / 14");
  }

  // The texts of the rows that are shown.
  static QStringList Rows(const Step& wizard) {
    // A row counts when it is shown, not when it has text, so a row emptied through the edit
    // dialog appears here as an empty string.
    QStringList rows;
    for (int n = 1; n <= Step::kRowCount; ++n) {
      if (!wizard.StepText(n)->isHidden()) rows << wizard.StepText(n)->text();
    }
    return rows;
  }

  static void WaitForLink(Step& wizard, int row) {
    // A row's edit link shows only when its caption has finished sliding, so waiting for the link
    // waits out Timer1, bounded by kPatienceMs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.EditLink(row)->isHidden(); }, kPatienceMs));
  }

  // Presses the left button on the handle, moves the pointer with it held, and releases it.
  static void Drag(QWidget* handle, QPoint from, QPoint to) {
    // The move event is built by hand so that it reports the left button as held, with its global
    // position mapped from the handle; the window should then move by to minus from.
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
  }

  // Select-all and Backspace clear the box through key events, so the filters see the same edits
  // as from a keyboard; empty keys leave the box empty.
  static void Retype(QLineEdit* box, const QString& keys) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, keys);
  }
};

// A fresh wizard has no step, so Compute, Add to Library and Clear are disabled and show no hand,
// while Close and Next are live; Timer1 is idle with a 10 ms tick.
TEST_F(WizardTest, OpensEmpty) {
  Step& wizard = OpenWizard();
  EXPECT_EQ(wizard.StepCount, 0);
  EXPECT_EQ(wizard.Label7->text(), kFirstQuestion);
  EXPECT_TRUE(Rows(wizard).isEmpty());
  EXPECT_TRUE(wizard.Image15->isHidden());
  EXPECT_TRUE(wizard.Text2->isHidden());
  EXPECT_TRUE(wizard.lblFind->isHidden());
  for (LabelButton* button : {wizard.lblDone, wizard.lbl10, wizard.lblClear}) {
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(ShowsHand(button)) << button->objectName().toStdString();
  }
  EXPECT_TRUE(ShowsHand(wizard.Label8));
  EXPECT_TRUE(ShowsHand(wizard.lblNext));
  EXPECT_FALSE(wizard.Timer1->isActive());
  EXPECT_EQ(wizard.Timer1->interval(), 10);
}

// Typing goes to the field however the user clicks around: a click moves the focus to nothing
// else; only Tab reaches the buttons.
TEST_F(WizardTest, OnlyTheFieldAndTheResultBoxTakeTheFocusByAClick) {
  Step& wizard = OpenWizard();
  // Every child widget, including labels built as buttons, is checked; only the field and the
  // result box may take the focus by a click.
  for (QWidget* control : wizard.findChildren<QWidget*>()) {
    if (control == wizard.Text1 || control == wizard.Text2) continue;
    EXPECT_FALSE(control->focusPolicy() & Qt::ClickFocus) << control->objectName().toStdString();
  }
}

// Typing goes to the field whenever the wizard shows: also after Clear, after Close and "New
// Equation", and after handing an equation over, "Cancel" and "New Equation".
TEST_F(WizardTest, TheFieldHasTheFocusWheneverTheWizardShows) {
  // The home folder is made, as HandOver does, so the two Add to Library ways back can run.
  home_.MakeFolder();
  MDIForm1& frame = windows_->Frame();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, kPatienceMs));
  // Label3 is the frame's menu label that loads and shows the wizard; the field must have the
  // focus right after it.
  Click(frame.Label3);
  ASSERT_EQ(QApplication::focusWidget(), windows_->Get<Step>().Text1);
  struct WayBack {
    const char* name;
    std::function<void(Step&)> run;
    const char* field;  // the field's text after typing "7": a wizard handed over keeps its own
  };
  // Every way back starts from the field "2*3": Clear and Close give a fresh wizard whose field
  // then holds just "7", while a handed-over wizard comes back with "2*3" and so shows "2*37".
  const WayBack ways_back[] = {
      {"Clear", [](Step& w) { Click(w.lblClear); }, "7"},
      {"Close, New Equation",
       [&](Step& w) {
         Click(w.Label8);
         Click(frame.Label3);
       },
       "7"},
      {"Add to Library, Cancel",
       [&](Step& w) {
         Click(w.lbl10);
         ProcessDeferred();
         Click(windows_->Get<Form2>().closeme);
       },
       "2*37"},
      {"Add to Library, Cancel the naming, New Equation",
       [&](Step& w) {
         Click(w.lbl10);
         ProcessDeferred();
         Click(windows_->Get<tims>().Label1);
         Click(frame.Label3);
       },
       "2*37"},
  };
  for (const WayBack& way : ways_back) {
    SCOPED_TRACE(way.name);
    // The wizard is fetched again for each way, because the previous way may have replaced it with
    // a new one.
    windows_->Get<Step>().Text1->clear();
    QTest::keyClicks(windows_->Get<Step>().Text1, "2*3");
    way.run(windows_->Get<Step>());
    ProcessDeferred();
    ASSERT_TRUE(windows_->IsLoaded<Step>());
    // Fetched after ProcessDeferred, since the way back may have unloaded the old wizard and
    // loaded a new one.
    Step& wizard = windows_->Get<Step>();
    ASSERT_EQ(QApplication::focusWidget(), wizard.Text1);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(wizard.Text1->text(), way.field);
  }
}

// Every caption shows whole: a wrapping one keeps all its lines, a one-line one its full width.
TEST_F(WizardTest, NoCaptionIsCut) {
  // The slide of row 3 must end before the check, or the caption would still be moving; Compute
  // also shows the result box, whose caption is checked too.
  Step& wizard = OpenWizard();
  BuildWorkedExample(wizard);
  WaitForLink(wizard, 3);
  Click(wizard.lblDone);
  ExpectNoCaptionCut(wizard);
  Click(wizard.EditLink(1));
  ExpectNoCaptionCut(windows_->Get<Step2>());
}

// Pixels of a window's picture within `area` whose colour is near `colour`: the text drawn there.
int InkNear(const QImage& image, const QRect& area, QRgb colour) {
  // Counts pixels in the inclusive area whose red, green and blue differ from `colour` by under 60
  // in sum; for example a pixel (150, 20, 10) against (128, 0, 0) gives 22 + 20 + 10 = 52 and
  // counts. Alpha is ignored.
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (std::abs(qRed(pixel) - qRed(colour)) + std::abs(qGreen(pixel) - qGreen(colour)) +
              std::abs(qBlue(pixel) - qBlue(colour)) <
          60) {
        ++count;
      }
    }
  }
  return count;
}

// A long step never runs under its "Step n" caption nor loses its start without a sign: it shows
// from its start, cut with "…", and its whole text is its tool tip and accessible name. A short
// step keeps the row's centred look and needs no tool tip.
TEST_F(WizardTest, ALongStepStaysClearOfItsCaption) {
  // Each further step is the newest row plus a long operand, so the rows grow until row 4 no
  // longer fits before its caption; row 5 is the short "(2)".
  Step& wizard = OpenWizard();
  Submit(wizard, "123456 * 654321");
  for (const char* more : {" + 111111", " / 222222", " - 333333"}) {
    Click(wizard.StepText(wizard.NewestRow()));
    Submit(wizard, more);
  }
  Submit(wizard, "2");
  WaitForLink(wizard, 5);
  const QImage picture = wizard.grab().toImage();
  // Rows alternate their ink: odd rows use the first colour and even rows the second, picked by
  // (row - 1) % 2.
  const QRgb colours[] = {kDarkRed, kDarkGreen};
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    LabelButton* step = wizard.StepText(row);
    const QRect caption = wizard.Caption(row)->geometry();
    // No ink of the row's colour inside the caption means the step's text stops before it; more
    // than 10 pixels in the step's own area proves the text was drawn at all.
    EXPECT_EQ(InkNear(picture, caption, colours[(row - 1) % 2]), 0) << "the step runs under it";
    EXPECT_GT(InkNear(picture, step->geometry(), colours[(row - 1) % 2]), 10);
    EXPECT_EQ(step->accessibleName(), step->text());
    // A step is long when its full text is wider than the room from the step's left edge to the
    // caption's left edge; only then does it carry a tool tip.
    const bool long_step =
        step->fontMetrics().horizontalAdvance(step->text()) > caption.x() - step->x();
    EXPECT_EQ(step->toolTip(), long_step ? step->text() : QString());
  }
  EXPECT_EQ(wizard.StepText(5)->toolTip(), "") << "a short step is shown whole";
  EXPECT_NE(wizard.StepText(4)->toolTip(), "") << "the fourth step is long";
}

TEST_F(WizardTest, TheBarFollowsTheFrameWidth) {
  Step& wizard = OpenWizard();
  MDIForm1& frame = windows_->Frame();
  // For each frame width the bar spans the frame and Close keeps 1700 twips from its right edge;
  // at 12000 twips Close sits at Px(10300), 120 twips down.
  for (int frame_twips : {kFrameWidth, 12000}) {
    SCOPED_TRACE(frame_twips);
    frame.setFixedWidth(Px(frame_twips));
    EXPECT_EQ(wizard.lblTop->width(), frame.width());
    // The frame width is converted back to twips first, so the expected position goes through the
    // same pixel rounding as the window's own layout.
    EXPECT_EQ(wizard.Label8->x(), Px(Twips(frame.width()) - 1700));
    EXPECT_EQ(wizard.Label8->y(), Px(120));
  }
}

TEST_F(WizardTest, WorkedExampleBuildsTheBracketsAndComputes) {
  Step& wizard = OpenWizard();
  BuildWorkedExample(wizard);
  EXPECT_EQ(Rows(wizard),
            QStringList({"(12 * 11)", "((12 * 11) + 18)", "(((12 * 11) + 18) / 14)"}));
  EXPECT_EQ(wizard.StepCount, 3);
  EXPECT_EQ(wizard.Text1->text(), "");
  EXPECT_EQ(wizard.Label7->text(), kNextQuestion);
  EXPECT_FALSE(wizard.Image15->isHidden());
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(wizard.Caption(n)->isHidden()) << n;
  EXPECT_TRUE(wizard.Text2->isHidden());
  EXPECT_TRUE(ShowsHand(wizard.StepText(1)));

  // With an empty field Compute copies the newest row into the field and evaluates it: 12 * 11 =
  // 132, plus 18 is 150, divided by 14 is 10.714285..., shown as "10.7143".
  Click(wizard.lblDone);
  EXPECT_EQ(wizard.Text1->text(), "(((12 * 11) + 18) / 14)");
  EXPECT_FALSE(wizard.Text2->isHidden());
  EXPECT_EQ(wizard.Text2->text(), "10.7143");
  EXPECT_EQ(wizard.StepCount, 3) << "Compute is no submission";

  // The copied row is an ordinary field text: Next wraps it in one more pair of brackets.
  Click(wizard.lblNext);
  // Row 4 keeps the copied text inside one more pair of brackets, four deep.
  EXPECT_EQ(wizard.StepText(4)->text(), "((((12 * 11) + 18) / 14))");
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(WizardTest, ARowIsAppendedWhereverTheCaretIs) {
  Step& wizard = OpenWizard();
  // Two rows exist; the field holds "5 * " with the caret moved to its start before row 2 is
  // clicked.
  Submit(wizard, "1");
  Submit(wizard, "2");
  QTest::keyClicks(wizard.Text1, "5 * ");
  wizard.Text1->setCursorPosition(0);
  Click(wizard.StepText(2));
  // The row text goes to the end of the field, not to the caret: "5 * " plus "(2)" gives "5 *
  // (2)", and the caret ends after it at position 7.
  EXPECT_EQ(wizard.Text1->text(), "5 * (2)");
  EXPECT_EQ(wizard.Text1->cursorPosition(), 7);
}

// The field takes no letters and no brackets: the wizard writes the brackets itself.
TEST_F(WizardTest, TheKeyFilterRefusesLettersAndSymbolsAndUpperCasesTheRest) {
  struct Case {
    const char* name;
    QString keys;
    QString field;
  };
  // Each case starts from an empty field; the last one leaves "7É", which the Backspace below
  // trims to "7" to prove the accented letter really entered the field.
  const Case cases[] = {
      {"letters of either case", "aZq", ""},
      {"silent refusals", ",!@#$%&=\\", ""},
      {"digits, blanks, operators, other punctuation",
       "12.5 + -3 * 4 / 2 ^ 2;:", "12.5 + -3 * 4 / 2 ^ 2;:"},
      {"an accented letter in its upper-case form", QString::fromUtf8("7é"),
       QString::fromUtf8("7É")},
  };
  Step& wizard = OpenWizard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wizard.Text1->clear();
    for (QChar key : c.keys) {
      // The test library's key table knows only ASCII; an accented key is sent with its text.
      const Qt::Key code = key.unicode() < 128 ? Qt::Key_unknown : Qt::Key_Eacute;
      if (code == Qt::Key_unknown) {
        QTest::keyClicks(wizard.Text1, key);
      } else {
        QTest::sendKeyEvent(QTest::Press, wizard.Text1, code, QString(key), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, wizard.Text1, code, QString(key), Qt::NoModifier);
      }
    }
    EXPECT_EQ(wizard.Text1->text(), c.field);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_FALSE(windows_->IsLoaded<MessBox>());
  }
  // One Backspace removes only the upper-case accented letter, and no key in any case counted as a
  // submission.
  QTest::keyClick(wizard.Text1, Qt::Key_Backspace);
  EXPECT_EQ(wizard.Text1->text(), "7");
  EXPECT_EQ(wizard.StepCount, 0);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(WizardTest, ABracketShowsTheMessageInsteadOfTheWizard) {
  Step& wizard = OpenWizard();
  // Each bracket hides the wizard behind the message box; OK (the box's lblClear) brings it back
  // with "12" untouched, since the bracket never reaches the field.
  for (char bracket : {'(', ')'}) {
    SCOPED_TRACE(bracket);
    wizard.Text1->setText("12");
    QTest::keyClick(wizard.Text1, bracket);
    EXPECT_FALSE(wizard.isVisible());
    ASSERT_TRUE(windows_->IsLoaded<MessBox>());
    MessBox& box = windows_->Get<MessBox>();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.lblMessage->text(), "Wizard will generate your brackets.");
    Click(box.lblClear);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.Text1->text(), "12");
    // The message box is unloaded before the next bracket, so the next round finds a new one.
    ProcessDeferred();
  }
}

// Enter submits like "Next >", but leaves the last result in the result box.
TEST_F(WizardTest, EnterSubmitsAndKeepsTheResult) {
  Step& wizard = OpenWizard();
  // Compute first shows "5", so the Enter path can be told from the Next path by what the result
  // box keeps.
  QTest::keyClicks(wizard.Text1, "2 + 3");
  Click(wizard.lblDone);
  ASSERT_EQ(wizard.Text2->text(), "5");

  Retype(wizard.Text1, "1");
  QTest::keyClick(wizard.Text1, Qt::Key_Return);
  EXPECT_EQ(Rows(wizard), QStringList({"(1)"}));
  EXPECT_EQ(wizard.Text1->text(), "");
  EXPECT_EQ(wizard.Text2->text(), "5");
  EXPECT_FALSE(wizard.Text2->isHidden());

  // Next with an empty field lists "()" and empties the result box, but leaves it shown.
  Submit(wizard, "");
  EXPECT_EQ(Rows(wizard), QStringList({"(1)", "()"}));
  EXPECT_EQ(wizard.Text2->text(), "");
  EXPECT_FALSE(wizard.Text2->isHidden()) << "the box stays shown, only emptied";
}

// A submission changes the field (bracketed, then emptied), so even an empty step lists "()" and
// enables Compute, Add to Library and Clear, whichever way it is submitted.
TEST_F(WizardTest, AnEmptySubmissionListsEmptyBracketsAndEnablesTheBar) {
  struct Case {
    const char* name;
    std::function<void(Step&)> submit;
  };
  const Case cases[] = {
      {"Next", [](Step& wizard) { Click(wizard.lblNext); }},
      {"Enter", [](Step& wizard) { QTest::keyClick(wizard.Text1, Qt::Key_Return); }},
  };
  // Each case gets its own wizard and unloads it at the end, so the second case starts from no
  // rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step& wizard = OpenWizard();
    c.submit(wizard);
    EXPECT_EQ(Rows(wizard), QStringList({"()"}));
    EXPECT_EQ(wizard.Text1->text(), "");
    for (LabelButton* button : {wizard.lblDone, wizard.lbl10, wizard.lblClear}) {
      EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    windows_->Unload<Step>();
    ProcessDeferred();
  }
}

// The table holds five steps; a sixth is no longer lost without a word: the user is told, and the
// text stays in the field (by Next and by Enter alike), where Compute and Add to Library take it.
TEST_F(WizardTest, ASixthStepIsToldAndStaysInTheField) {
  const QString told =
      "The wizard holds five steps, and all five are taken. Your text stays in the field: Compute "
      "and Add to Library take it as it stands.";
  Step& wizard = OpenWizard();
  // Five submissions fill rows 1 to 5; the sixth, by Next and then by Enter, is refused with the
  // same message each time and its text stays in the field.
  for (const char* step : {"1", "2", "3", "4", "5"}) Submit(wizard, step);
  Submit(wizard, "6");
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0], std::make_pair(told, QString("Calvex")));
  EXPECT_EQ(wizard.Text1->text(), "6");
  QTest::keyClicks(wizard.Text1, "7");
  QTest::keyClick(wizard.Text1, Qt::Key_Return);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].first, told);
  EXPECT_EQ(wizard.Text1->text(), "67");
  EXPECT_EQ(wizard.StepCount, 5);
  EXPECT_EQ(Rows(wizard), QStringList({"(1)", "(2)", "(3)", "(4)", "(5)"}));
  EXPECT_EQ(wizard.Label7->text(), kNextQuestion);
  WaitForLink(wizard, 5);
  // Row 5's caption comes to rest at kCaptionEnd, 5060 twips.
  EXPECT_EQ(wizard.Caption(5)->x(), Px(5060));
  EXPECT_TRUE(stops_.descriptions.empty());
  // With "67" in the field Compute takes the field over the rows and shows 67.
  Click(wizard.lblDone);
  EXPECT_EQ(wizard.Text2->text(), "67");
  wizard.Text1->clear();

  // The newest row is row 5 for Compute and Add to Library.
  Click(wizard.lblDone);
  // With the field emptied, Compute and Add to Library both take row 5, the last row, even though
  // five rows and one refused step were offered.
  EXPECT_EQ(wizard.Text1->text(), "(5)");
  EXPECT_EQ(wizard.Text2->text(), "5");
  wizard.Text1->clear();
  Click(wizard.lbl10);
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  EXPECT_EQ(windows_->Get<Form2>().Text2->text(), "(5)");
}

// The newest caption slides 100 twips a tick from 7660 to 5060; its edit link shows on arrival.
TEST_F(WizardTest, TheCaptionSlidesIntoPlaceBeforeItsLinkShows) {
  Step& wizard = OpenWizard();
  struct Tick {
    int left;
    bool link;
  };
  std::vector<Tick> ticks;
  // Records the caption's left edge and whether the link shows at every tick of Timer1.
  QObject::connect(wizard.Timer1, &QTimer::timeout, &wizard, [&] {
    ticks.push_back({wizard.Caption(1)->x(), !wizard.EditLink(1)->isHidden()});
  });
  Submit(wizard, "12 * 11");
  EXPECT_EQ(wizard.Caption(1)->x(), Px(7660));
  EXPECT_EQ(wizard.Caption(1)->y(), Px(2535));
  EXPECT_EQ(wizard.Caption(1)->text(), "Step 1");
  EXPECT_TRUE(wizard.EditLink(1)->isHidden());
  EXPECT_TRUE(wizard.Timer1->isActive());

  WaitForLink(wizard, 1);
  // From 7660 to 5060 is 2600 twips at 100 twips a tick, so 26 ticks; tick i (from 0) puts the
  // caption at 7660 - 100 * (i + 1), so the last tick lands on 5060.
  ASSERT_EQ(ticks.size(), 26u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks[i].left, Px(7660 - 100 * static_cast<int>(i + 1)));
    // Only the last tick shows the link, and Timer1 stops once the caption arrives.
    EXPECT_EQ(ticks[i].link, i + 1 == ticks.size());
  }
  EXPECT_FALSE(wizard.Timer1->isActive());
  // The edit link sits 60 twips below the caption's top, at 7305 twips from the left.
  EXPECT_EQ(wizard.EditLink(1)->geometry(), PxRect(7305, 2535 + 60, 735, 255));
  EXPECT_TRUE(ShowsHand(wizard.EditLink(1)));
}

TEST_F(WizardTest, ACaptionCutShortArrivesAtOnce) {
  Step& wizard = OpenWizard();
  // Row 1's caption is still sliding when row 2 is submitted.
  Submit(wizard, "1");
  ASSERT_TRUE(wizard.EditLink(1)->isHidden());
  Submit(wizard, "2");
  // A new submission finishes the running slide at once: caption 1 jumps to 5060 with its link
  // shown, and caption 2 starts its own slide from 7660.
  EXPECT_EQ(wizard.Caption(1)->x(), Px(5060));
  EXPECT_FALSE(wizard.EditLink(1)->isHidden());
  EXPECT_EQ(wizard.Caption(2)->x(), Px(7660));
  EXPECT_TRUE(wizard.EditLink(2)->isHidden());
  WaitForLink(wizard, 2);
  EXPECT_EQ(wizard.Caption(2)->x(), Px(5060));
}

// "Done" replaces the old row text in every row; the new text gets no brackets of its own.
TEST_F(WizardTest, EditingARowChangesEveryRowThatContainsIt) {
  struct Edit {
    int row;
    const char* keys;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    QStringList rows;
  };
  // Trace for row 2 emptied: its text "((12 * 11) + 18)" is replaced by "" in every row, leaving
  // row 3 "( / 14)"; editing the now empty row 2 has an empty OldStepText, so Done changes
  // nothing.
  const Case cases[] = {
      {"row 1 changed",
       {{1, "(12 * 10)"}},
       {"(12 * 10)", "((12 * 10) + 18)", "(((12 * 10) + 18) / 14)"}},
      {"unchanged",
       {{1, "(12 * 11)"}},
       {"(12 * 11)", "((12 * 11) + 18)", "(((12 * 11) + 18) / 14)"}},
      {"row 2 emptied, then the blank row edited",
       {{2, ""}, {2, "9"}},
       {"(12 * 11)", "", "( / 14)"}},
      {"letters are welcome here", {{3, "(a + b)"}}, {"(12 * 11)", "((12 * 11) + 18)", "(A + B)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step& wizard = OpenWizard();
    BuildWorkedExample(wizard);
    WaitForLink(wizard, 3);
    for (const Edit& edit : c.edits) {
      // The old text is read before the click, since the dialog must receive exactly the row's
      // text as shown.
      const QString old_text = wizard.StepText(edit.row)->text();
      Click(wizard.EditLink(edit.row));
      ASSERT_TRUE(windows_->IsLoaded<Step2>());
      Step2& dialog = windows_->Get<Step2>();
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(dialog.OldStepText, old_text);
      EXPECT_EQ(dialog.Text1->text(), old_text);
      EXPECT_EQ(wizard.lblFind->text(), old_text);
      // lblFind carries the row text to the dialog but stays hidden in the wizard.
      EXPECT_TRUE(wizard.lblFind->isHidden());
      Retype(dialog.Text1, edit.keys);
      Click(dialog.lblDone);
      EXPECT_FALSE(windows_->IsLoaded<Step2>());
      ProcessDeferred();
    }
    EXPECT_EQ(Rows(wizard), c.rows);
    EXPECT_EQ(wizard.StepCount, 3);
    windows_->Unload<Step>();
    ProcessDeferred();
  }
}

TEST_F(WizardTest, TheEditDialogTakesTheLinkClickedLast) {
  Step& wizard = OpenWizard();
  BuildWorkedExample(wizard);
  WaitForLink(wizard, 3);
  // A second link click while the dialog is open reuses the same window and puts the later row's
  // text into OldStepText and the field.
  Click(wizard.EditLink(1));
  Step2* dialog = &windows_->Get<Step2>();
  Click(wizard.EditLink(3));
  EXPECT_EQ(&windows_->Get<Step2>(), dialog);
  EXPECT_EQ(dialog->OldStepText, "(((12 * 11) + 18) / 14)");
  EXPECT_EQ(dialog->Text1->text(), "(((12 * 11) + 18) / 14)");
}

TEST_F(WizardTest, TheEditDialogUpperCasesAndRefusesNineCharacters) {
  Step2& dialog = windows_->Show<Step2>();
  // The nine refused characters are , ! @ # $ % & = and backslash; letters are upper-cased and
  // brackets and blanks kept, giving "A(B)X Y".
  QTest::keyClicks(dialog.Text1, "a(b),!@#$%&=\\x y");
  EXPECT_EQ(dialog.Text1->text(), "A(B)X Y");
  EXPECT_EQ(dialog.size(), QSize(Px(4335), Px(2085)));
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(ShowsHand(dialog.lblDone));
  EXPECT_EQ(dialog.lblDone->toolTip(), "Click to Change");
  // Enter is "Done": the text never takes a line break.
  QTest::keyClick(dialog.Text1, Qt::Key_Return);
  EXPECT_EQ(dialog.Text1->text(), "A(B)X Y");
  ProcessDeferred();
  EXPECT_FALSE(windows_->IsLoaded<Step2>());
}

TEST_F(WizardTest, DoneAfterTheWizardClosedOnlyClosesTheDialog) {
  Step& wizard = OpenWizard();
  Submit(wizard, "1");
  Submit(wizard, "2");
  Click(wizard.EditLink(1));
  Step2& dialog = windows_->Get<Step2>();
  // Close unloads the wizard while the edit dialog stays; Done then finds no wizard and only
  // closes itself, recording no stop.
  Click(wizard.Label8);
  ProcessDeferred();
  ASSERT_FALSE(windows_->IsLoaded<Step>());
  ASSERT_TRUE(windows_->IsLoaded<Step2>()) << "the wizard's Close leaves the dialog open";
  Click(dialog.lblDone);
  EXPECT_FALSE(windows_->IsLoaded<Step2>());
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(WizardTest, TheEditDialogIsDraggedByItsBar) {
  Step2& dialog = windows_->Show<Step2>();
  const QPoint start = dialog.pos();
  // Dragging the bar from (20, 10) to (50, 30) moves the dialog by (30, 20).
  Drag(dialog.lblTop, QPoint(20, 10), QPoint(50, 30));
  EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
  EXPECT_EQ(dialog.lblTop->cursor().shape(), Qt::SizeAllCursor);
}

// A pasted step of any length is kept whole, past Qt's default limit of 32,767 characters:
// Compute and Next > see all of it.
TEST_F(WizardTest, ALongPastedStepIsKeptWhole) {
  // The 40000 zeros make "2+000...01", which is 2 + 1 = 3, and the step is longer than QLineEdit's
  // default limit of 32767 characters.
  const QString step = "2+" + QString(40000, QLatin1Char('0')) + "1";
  Step& wizard = OpenWizard();
  wizard.Text1->insert(step);  // what a paste does
  ASSERT_EQ(wizard.Text1->text().size(), step.size());
  Click(wizard.lblDone);
  EXPECT_EQ(wizard.Text2->text(), "3");
  Click(wizard.lblNext);
  EXPECT_TRUE(wizard.StepText(1)->text() == "(" + step + ")");
}

// Compute shows whatever text the engine returns; only a failure hides the result box.
TEST_F(WizardTest, ComputeShowsTheEngineTextOrHidesTheBox) {
  struct Case {
    const char* name;
    QStringList steps;
    QString keys;  // typed into the field before Compute; "\b" is Backspace
    bool shown;
    QString result;
    QString field_after;
    std::size_t messages;
  };
  // Each case opens a fresh wizard, lists its steps, types its keys and runs Compute.
  const Case cases[] = {
      {"the field wins over the rows", {"1 + 1"}, "2 + 3", true, "5", "2 + 3", 0},
      {"blanks are not empty", {}, "   ", true, "*ERR-?", "   ", 0},
      {"an unknown character", {}, "2;3", true, "", "2;3", 1},
      {"an engine error is shown like a result", {}, "1 / 0", true, "*ERR-DIV", "1 / 0", 0},
      {"an emptied field and no row", {}, "1\b", false, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    Step& wizard = OpenWizard();
    for (const QString& step : c.steps) Submit(wizard, step);
    for (QChar key : c.keys) {
      if (key == '\b') {
        QTest::keyClick(wizard.Text1, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(wizard.Text1, key);
      }
    }
    // Any typed key, even one later deleted, enables Compute, as the emptied-field case relies on.
    ASSERT_TRUE(wizard.lblDone->isEnabled());
    Click(wizard.lblDone);
    EXPECT_EQ(!wizard.Text2->isHidden(), c.shown);
    EXPECT_EQ(wizard.Text2->text(), c.result);
    EXPECT_EQ(wizard.Text1->text(), c.field_after);
    ASSERT_EQ(messages_.shown.size(), c.messages);
    for (const auto& [text, title] : messages_.shown) {
      EXPECT_EQ(text, "Invalid: Memory Error 102-070A");
      EXPECT_EQ(title, "Error Code");
    }
    windows_->Unload<Step>();
    ProcessDeferred();
  }
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(WizardTest, TheOperatorColumnFillsTheField) {
  Step& wizard = OpenWizard();
  // Image9 is looked up by name in the operator column; it inserts "(SIN())" after the field's
  // text with the caret before its inner ")".
  auto* sine = Child<PictureButton>(&wizard, "Image9");
  QTest::keyClicks(wizard.Text1, "30");
  Click(sine);
  EXPECT_EQ(wizard.Text1->text(), "30(SIN())");
  // "30(SIN())" has the caret at 7, between "(SIN(" and "))", so the next keys land inside the
  // function.
  EXPECT_EQ(wizard.Text1->cursorPosition(), 7);

  wizard.Text1->clear();
  Click(sine);
  QTest::keyClicks(wizard.Text1, "30");
  EXPECT_EQ(wizard.Text1->text(), "(SIN(30))");
  Click(wizard.lblDone);
  // (SIN(30)) computes to ".5", so the engine's SIN takes degrees and the result carries no
  // leading zero.
  EXPECT_EQ(wizard.Text2->text(), ".5");

  EXPECT_TRUE(ShowsHand(wizard.Image14));
  EXPECT_EQ(wizard.Image14->geometry(), PxRect(8205, 5040, 285, 270));
  // Quick help opens WizHelp while the wizard stays loaded.
  Click(wizard.Image14);
  EXPECT_TRUE(windows_->IsLoaded<WizHelp>());
  EXPECT_TRUE(windows_->IsLoaded<Step>());
}

TEST_F(WizardTest, ClearStartsAfreshAndLeavesTheEditDialogOpen) {
  Step& wizard = OpenWizard();
  Submit(wizard, "1");
  Submit(wizard, "2");
  Click(wizard.lblDone);
  Click(wizard.EditLink(1));
  // Clear with the edit dialog open replaces the wizard with a fresh one and leaves the dialog
  // loaded.
  Click(wizard.lblClear);
  ProcessDeferred();
  ASSERT_TRUE(windows_->IsLoaded<Step>());
  Step& fresh = windows_->Get<Step>();
  EXPECT_TRUE(fresh.isVisible());
  EXPECT_EQ(fresh.StepCount, 0);
  EXPECT_TRUE(Rows(fresh).isEmpty());
  EXPECT_EQ(fresh.Text1->text(), "");
  EXPECT_EQ(fresh.Label7->text(), kFirstQuestion);
  EXPECT_TRUE(fresh.Image15->isHidden());
  EXPECT_TRUE(fresh.Text2->isHidden());
  for (LabelButton* button : {fresh.lblDone, fresh.lbl10, fresh.lblClear}) {
    EXPECT_FALSE(button->isEnabled());
  }
  EXPECT_TRUE(windows_->IsLoaded<Step2>());
  // The fresh wizard numbers from row 1 again.
  Submit(fresh, "3");
  EXPECT_EQ(Rows(fresh), QStringList({"(3)"}));
}

TEST_F(WizardTest, CloseIdlesTheMenuLabelAndUnloads) {
  MDIForm1& frame = windows_->Frame();
  frame.show();
  // Opening the wizard from Label3 marks the label active; the wizard's Close must return it to
  // the idle colour.
  Click(frame.Label3);
  ASSERT_EQ(frame.Label3->TextColor(), MenuActiveColor);
  Step& wizard = windows_->Get<Step>();
  Submit(wizard, "1");
  Click(wizard.Label8);
  EXPECT_EQ(frame.Label3->TextColor(), MenuIdleColor);
  EXPECT_FALSE(windows_->IsLoaded<Step>());
}

// Operands become one "name = " line each; function names, the root letter, blanks and
// brackets go, and the inverse names go before the plain names they contain.
TEST(BuildVariableList, MakesOneLinePerOperand) {
  struct Case {
    const char* equation;
    const char* lines;
  };
  // Trace for "(a + c)^n1": blanks and brackets go, leaving "a+c^n1"; each operator becomes " = "
  // plus CR LF, and a final " = " is added.
  constexpr Case kCases[] = {
      {"(a + c)^n1", "a = \r\nc = \r\nn1 = "},
      {"(12 * 11) + 18", "12 = \r\n11 = \r\n18 = "},
      {"(a R) - b", "a = \r\nb = "},
      {"(-5 * a)", " = \r\n5 = \r\na = "},
      {"", " = "},
      {"(sin(x)) / y", "sinx = \r\ny = "},
      {"(ACOS(x)) * (ASIN(y)) - (ATAN(z)) + (COS(u)) * (SIN(v)) * (TAN(w))",
       "x = \r\ny = \r\nz = \r\nu = \r\nv = \r\nw = "},
      {"a / b ^ n", "a = \r\nb = \r\nn = "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.equation);
    EXPECT_EQ(BuildVariableList(QString::fromLatin1(c.equation)), QString::fromLatin1(c.lines));
  }
}

class AddToLibraryTest : public WizardTest {
 protected:
  // The wizard with the step (12 * 11) listed and " + 18" typed after it, handed to the library.
  tims& HandOver() {
    home_.MakeFolder();
    Step& wizard = OpenWizard();
    Submit(wizard, "12 * 11");
    Click(wizard.StepText(1));
    QTest::keyClicks(wizard.Text1, " + 18");
    Click(wizard.lbl10);
    ProcessDeferred();
    return windows_->Get<tims>();
  }

  // Replaces the dialog's field with the keys and presses Next, moving to the next screen.
  void Next(tims& dialog, const QString& keys) {
    Retype(dialog.Text1, keys);
    Click(dialog.lblClear);
  }
};

TEST_F(AddToLibraryTest, TheFourScreensFillTheReviewWindowAndContinueStoresIt) {
  tims& dialog = HandOver();
  // The wizard waits behind the review window until the entry is stored.
  ASSERT_TRUE(windows_->IsLoaded<Step>());
  EXPECT_FALSE(windows_->Get<Step>().isVisible());
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  Form2& review = windows_->Get<Form2>();
  EXPECT_TRUE(review.isVisible());
  EXPECT_FALSE(review.cont1->isHidden()) << "the adding state";
  // The field's text is handed over as typed, without the brackets a submission would add.
  EXPECT_EQ(review.Text2->text(), "(12 * 11) + 18") << "typed text goes without step brackets";

  // Screen 1: the name.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.DialogStage, 1);
  EXPECT_EQ(dialog.lblStuff->text(), "Enter a Name for your Equation");
  EXPECT_EQ(dialog.size(), QSize(Px(4560), Px(2040)));
  EXPECT_TRUE(ShowsHand(dialog.lblClear));
  EXPECT_TRUE(ShowsHand(dialog.Label1));
  Next(dialog, "Area sum");
  EXPECT_EQ(review.Text1->text(), "Area sum");
  EXPECT_EQ(dialog.Text1->text(), "");

  // Screen 2: the description.
  EXPECT_EQ(dialog.DialogStage, 2);
  EXPECT_EQ(dialog.lblStuff->text(), "Enter a Description");
  Next(dialog, "Two areas and a rest");
  EXPECT_EQ(review.Text6->text(), "Two areas and a rest");

  // Screen 3: the equation with letters, below the equation it replaces.
  EXPECT_EQ(dialog.DialogStage, 3);
  EXPECT_EQ(dialog.lblStuff->text(), "Replace Numbers with Letters");
  // Screen 3 opens with the review window's equation in the field and shows it again above, in
  // lbl22.
  EXPECT_EQ(dialog.Text1->text(), "(12 * 11) + 18");
  EXPECT_FALSE(dialog.lbl22->isHidden());
  EXPECT_EQ(dialog.lbl22->text(), "(12 * 11) + 18");
  EXPECT_EQ(dialog.lbl22->geometry(), PxRect(240, 840, 4095, 375));
  EXPECT_EQ(dialog.Text1->geometry(), PxRect(240, 1300, 4095, 405));
  EXPECT_FALSE(dialog.lblEx->isHidden());
  EXPECT_EQ(dialog.lblEx->text(), "example:  (a + c)^n1");
  EXPECT_EQ(dialog.size(), QSize(Px(4560), Px(3360)));
  EXPECT_EQ(dialog.lblClear->geometry(), PxRect(3480, 2880, 855, 345));
  Next(dialog, "(a * b) + c");
  EXPECT_EQ(review.Text2->text(), "(a * b) + c");

  // Screen 4: one line per variable, the caret after the first " = ".
  EXPECT_EQ(dialog.DialogStage, 4);
  EXPECT_EQ(dialog.lblStuff->text(), "Enter Variables");
  EXPECT_EQ(dialog.lbl22->text(), "(a * b) + c");
  EXPECT_TRUE(dialog.Text1->isHidden());
  EXPECT_TRUE(dialog.lblEx->isHidden());
  EXPECT_FALSE(dialog.Text2->isHidden());
  // The CR LF lines read back with plain line breaks from the text box; the caret sits at 4, the
  // first " = " at 1 plus its 3 characters.
  EXPECT_EQ(dialog.Text2->toPlainText(), "a = \nb = \nc = ");
  EXPECT_EQ(dialog.Text2->textCursor().position(), 4);
  QTest::keyClicks(dialog.Text2, "width");
  Click(dialog.lblClear);
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  // Nothing is written until Continue; the stored record keeps CR LF between the variable lines.
  EXPECT_EQ(review.Text3->toPlainText(), "a = width\nb = \nc = ");
  EXPECT_FALSE(home_.Exists("evate.txt")) << "nothing is stored before Continue";

  Click(review.cont1);
  EXPECT_EQ(
      home_.ReadFile("evate.txt"),
      RecordBytes("Area sum", "(a * b) + c", "a = width\r\nb = \r\nc = ", "Two areas and a rest"));
  EXPECT_FALSE(windows_->IsLoaded<Step>()) << "the wizard's equation is stored";
  EXPECT_TRUE(stops_.descriptions.empty());
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(AddToLibraryTest, NoCaptionIsCutOnAnyScreen) {
  tims& dialog = HandOver();
  for (int screen = 1; screen <= 4; ++screen) {
    SCOPED_TRACE(screen);
    ExpectNoCaptionCut(dialog);
    // Next is pressed after each check except the last, so all four screens are inspected.
    if (screen < 4) Click(dialog.lblClear);
  }
}

// Cancel on any screen of the naming dialog stores nothing and discards none of the wizard's work:
// the wizard comes back with its steps and its field.
TEST_F(AddToLibraryTest, CancelOnAnyScreenBringsTheWizardBackAndStoresNothing) {
  for (int screen = 1; screen <= 4; ++screen) {
    SCOPED_TRACE(screen);
    // Each round hands over afresh and presses Next until the wanted screen, then Cancel, which
    // unloads both the dialog and the review window.
    tims& dialog = HandOver();
    for (int s = 1; s < screen; ++s) Click(dialog.lblClear);
    ASSERT_EQ(dialog.DialogStage, screen);
    Click(dialog.Label1);
    EXPECT_FALSE(windows_->IsLoaded<tims>());
    EXPECT_FALSE(windows_->IsLoaded<Form2>());
    ASSERT_TRUE(windows_->IsLoaded<Step>());
    Step& wizard = windows_->Get<Step>();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.StepText(1)->text(), "(12 * 11)");
    EXPECT_EQ(wizard.Text1->text(), "(12 * 11) + 18");
    EXPECT_FALSE(home_.Exists("evate.txt"));
    // The wizard is unloaded between rounds so the next HandOver starts from a new one.
    windows_->Unload<Step>();
    ProcessDeferred();
  }
}

TEST_F(AddToLibraryTest, NextAfterTheReviewWindowClosedEndsTheDialog) {
  tims& dialog = HandOver();
  Click(dialog.lblClear);
  // The menu closes the review window but not the dialog.
  Click(windows_->Frame().lblSimple);
  ASSERT_FALSE(windows_->IsLoaded<Form2>());
  ASSERT_TRUE(windows_->IsLoaded<tims>());
  // Next then finds no review window and only unloads the dialog, recording no stop.
  Click(dialog.lblClear);
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(AddToLibraryTest, NothingToHandOverDoesNothing) {
  Step& wizard = OpenWizard();
  QTest::keyClicks(wizard.Text1, "1");
  // The key and its Backspace enable Add to Library, but with an empty field and no row there is
  // nothing to hand over.
  QTest::keyClick(wizard.Text1, Qt::Key_Backspace);
  ASSERT_TRUE(wizard.lbl10->isEnabled());
  Click(wizard.lbl10);
  EXPECT_TRUE(windows_->IsLoaded<Step>());
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  EXPECT_TRUE(stops_.descriptions.empty());
}

TEST_F(AddToLibraryTest, TheDialogIsDraggedByItsBarAndItsPrompt) {
  tims& dialog = HandOver();
  // The prompt lies beside the bar, not inside it, so a press on it moves the dialog once: (20,
  // 10) to (25, 13) moves it by (5, 3).
  for (QWidget* handle : {dialog.lblTop, static_cast<QWidget*>(dialog.lblStuff)}) {
    SCOPED_TRACE(handle->objectName().toStdString());
    const QPoint start = dialog.pos();
    Drag(handle, QPoint(20, 10), QPoint(25, 13));
    EXPECT_EQ(dialog.pos(), start + QPoint(5, 3));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeAllCursor);
  }
}

}  // namespace
}  // namespace calvex::test
