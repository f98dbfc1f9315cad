#include "ui/simplify/hlib.h"

#include <QApplication>
#include <QTest>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/test_support.h"
#include "ui/toolkit/twips.h"

// Readable values in failure messages.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace calvex::test {
namespace {

using Row = std::pair<QString, QString>;  // group, answer

class HlibTest : public WindowTest {
 protected:
  // Opens the window afresh, as the frame's "Simplify Equation" does.
  Hlib& Fresh() {
    windows_->Unload<Hlib>();
    ProcessDeferred();
    Hlib& hlib = windows_->Show<Hlib>();
    QCoreApplication::processEvents();  // the frame becomes the active window
    return hlib;
  }

  // Types into Text1 with real keys; "{Image9}" clicks that picture button instead.
  static void Enter(Hlib& hlib, const QString& input) {
    qsizetype at = 0;
    while (at < input.size()) {
      const qsizetype open = input.indexOf(QLatin1Char('{'), at);
      const qsizetype stop = open < 0 ? input.size() : open;
      QTest::keyClicks(hlib.Text1, input.mid(at, stop - at));
      if (open < 0) break;
      const qsizetype close = input.indexOf(QLatin1Char('}'), open);
      Click(Child<QWidget>(&hlib, input.mid(open + 1, close - open - 1)));
      at = close + 1;
    }
  }

  // The rows a user sees, found by their control names; a hidden row ends the list.
  static std::vector<Row> VisibleRows(const Hlib& hlib) {
    std::vector<Row> rows;
    for (int i = 0; i < Hlib::kRows; ++i) {
      const auto* step = Child<QLabel>(&hlib, Indexed("lblStep", i));
      const auto* formula = Child<QLabel>(&hlib, Indexed("lblFormula", i));
      const auto* equals = Child<QLabel>(&hlib, Indexed("Label1", i));
      const auto* answer = Child<QLabel>(&hlib, Indexed("lblAnswer", i));
      const bool shown = formula->isVisible();
      EXPECT_EQ(step->isVisible(), shown) << i;
      EXPECT_EQ(equals->isVisible(), shown) << i;
      EXPECT_EQ(answer->isVisible(), shown) << i;
      if (!shown) continue;
      // The last row of an expression that needs more steps than rows gives its value.
      const bool result = i + 1 == Hlib::kRows && formula->text().endsWith(" steps not shown");
      EXPECT_EQ(step->text(),
                result ? QStringLiteral("Result") : QStringLiteral("Step%1").arg(i + 1));
      EXPECT_EQ(equals->text(), "=");
      rows.emplace_back(formula->text(), answer->text());
    }
    return rows;
  }
};

std::vector<Row> Repeat(const Row& row, int times) { return std::vector<Row>(times, row); }

// Each step evaluates the innermost group, shows it with its answer and splices the answer back;
// the whole text is bracketed first, so the last row is the value. A group without a numeric answer
// ends the steps quietly, keeping the rows before it, and the field gets back what was typed.
TEST_F(HlibTest, ShowsTheStepsOfTheWorkedCases) {
  const QString long_group = QStringLiteral("1+").repeated(60) + QStringLiteral("1");
  struct Case {
    QString input;  // keys, "{ImageN}" a button
    QString typed;  // what the field holds and gets back
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"5", "5", {{"(5)", "5"}}},
      {"2 + 3", "2 + 3", {{"(2 + 3)", "5"}}},
      {"2*(0-3)", "2*(0-3)", {{"(0-3)", "-3"}, {"(2*-3)", "-6"}}},
      {"(1+1)*(1+1)", "(1+1)*(1+1)", {{"(1+1)", "2"}, {"(2*2)", "4"}}},
      {"1/2", "1/2", {{"(1/2)", "0.5"}}},
      {"{Image9}30", "(SIN(30))", {{"(30)", "30"}, {"(SIN30)", "0.5"}, {"(0.5)", "0.5"}}},
      {"9{Image7}", "9R ", {{"(9R )", "3"}}},
      // An answer shown with an exponent goes back in all its digits, which the engine reads.
      {"(100000000000000000000)/1000000",
       "(100000000000000000000)/1000000",
       {{"(100000000000000000000)", "1E+20"},
        {"(100000000000000000000/1000000)", "100000000000000"}}},
      // Unbalanced brackets are not reported: the groups that can be formed are shown.
      {"2+3)", "2+3)", {{"(2+3)", "5"}}},
      {"5/0", "5/0", {}},
      {"(1+1)*(5/0)", "(1+1)*(5/0)", {{"(1+1)", "2"}}},
      {"2*(1-)", "2*(1-)", {}},
      // Too many terms for the engine's token list.
      {"(1+1)*(" + long_group + ")", "(1+1)*(" + long_group + ")", {{"(1+1)", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.left(40).toStdString());
    Hlib& hlib = Fresh();
    Enter(hlib, c.input);
    ASSERT_EQ(hlib.Text1->text(), c.typed);
    Click(hlib.newer);
    EXPECT_EQ(VisibleRows(hlib), c.rows);
    EXPECT_EQ(hlib.Text1->text(), c.typed);
  }
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(stops_.descriptions.empty());
}

// An expression that needs more steps than the six rows keeps its value in view: the last row
// says how many steps it leaves out and gives the value of the whole expression. Six steps or
// fewer show as ever, and a later run shows its sixth step on the last row again; steps that end
// at a failure beyond the sixth show six rows as any failure does.
TEST_F(HlibTest, MoreStepsThanRowsEndWithTheValue) {
  struct Case {
    const char* name;
    QString typed;
    std::vector<Row> rows;
  };
  const auto five_then = [](Row row, Row last) {
    std::vector<Row> rows = Repeat(row, 5);
    rows.push_back(std::move(last));
    return rows;
  };
  const Case cases[] = {
      {"eight steps", "(((((((1)))))))", five_then({"(1)", "1"}, {"3 steps not shown", "1"})},
      {"seven steps",
       "1+(2+(3+(4+(5+(6+(7+8))))))",
       {{"(7+8)", "15"},
        {"(6+15)", "21"},
        {"(5+21)", "26"},
        {"(4+26)", "30"},
        {"(3+30)", "33"},
        {"2 steps not shown", "36"}}},
      {"six steps",
       "(1+(2+(3+(4+(5+6)))))",
       {{"(5+6)", "11"},
        {"(4+11)", "15"},
        {"(3+15)", "18"},
        {"(2+18)", "20"},
        {"(1+20)", "21"},
        {"(21)", "21"}}},
      {"a failure after the sixth step", "(((((((1)))))))/0", Repeat({"(1)", "1"}, 6)},
  };
  Hlib& hlib = Fresh();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hlib.Text1->setText(c.typed);
    Click(hlib.newer);
    EXPECT_EQ(VisibleRows(hlib), c.rows);
    EXPECT_EQ(hlib.Text1->text(), c.typed);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// A pasted expression of any length is kept whole and its steps are shown: the field takes what
// the engine takes, also past Qt's default limit of 32,767 characters.
TEST_F(HlibTest, ALongPastedExpressionIsKeptWhole) {
  for (int length : {32766, 32767, 80001}) {
    SCOPED_TRACE(length);
    const QString text = "(2*3)+" + QString(length - 8, QLatin1Char('0')) + "+1";
    Hlib& hlib = Fresh();
    hlib.Text1->insert(text);  // what a paste does
    ASSERT_EQ(hlib.Text1->text(), text);
    Click(hlib.newer);
    const std::vector<Row> rows = VisibleRows(hlib);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Row("(2*3)", "6"));
    EXPECT_EQ(rows[1].second, "7");
    EXPECT_EQ(hlib.Text1->text(), text);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// A group or an answer longer than its label shows its start and "…", with the whole text as tool
// tip and accessible name; one that fits keeps the centred look without a tool tip.
TEST_F(HlibTest, ALongGroupShowsItsStartAndItsWholeTextAsToolTip) {
  const QString group = "(" + QStringLiteral("1+").repeated(40) + "1)";
  Hlib& hlib = Fresh();
  QTest::keyClicks(hlib.Text1, group + "*2");
  Click(hlib.newer);
  ASSERT_EQ(VisibleRows(hlib).size(), 2u);
  EXPECT_EQ(hlib.lblFormula[0]->text(), group);
  EXPECT_EQ(hlib.lblFormula[0]->toolTip(), group);
  EXPECT_EQ(hlib.lblFormula[0]->accessibleName(), group);
  EXPECT_EQ(hlib.lblAnswer[0]->toolTip(), "");
  // What shows: ink from the label's left edge, the start of the group, not a centred middle.
  const QImage picture = hlib.lblFormula[0]->grab().toImage();
  int first_ink = picture.width();
  for (int x = 0; x < picture.width() && first_ink == picture.width(); ++x) {
    for (int y = 0; y < picture.height(); ++y) {
      if (qGray(picture.pixel(x, y)) < 160) {
        first_ink = x;
        break;
      }
    }
  }
  EXPECT_GE(first_ink, 1) << "the first character is cut at the left edge";
  EXPECT_LE(first_ink, 4);
}

// A character outside the engine's alphabet brings the engine's one message box; the steps end
// there like any other failure.
TEST_F(HlibTest, InvalidCharacterShowsTheEngineBoxAndEndsTheSteps) {
  struct Case {
    const char* typed;
    std::vector<Row> rows;
  };
  const Case cases[] = {{";", {}}, {"2?3", {}}, {"(1+1)*(2;3)", {{"(1+1)", "2"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages_.shown.clear();
    Hlib& hlib = Fresh();
    QTest::keyClicks(hlib.Text1, c.typed);
    Click(hlib.newer);
    const std::vector<std::pair<QString, QString>> box = {
        {"Invalid: Memory Error 102-070A", "Error Code"}};
    EXPECT_EQ(messages_.shown, box);
    EXPECT_EQ(VisibleRows(hlib), c.rows);
    EXPECT_EQ(hlib.Text1->text(), c.typed);
  }
  EXPECT_TRUE(stops_.descriptions.empty());
}

// Letters (either case) and a few signs are dropped, so names and "R" come only from the
// buttons; brackets, digits, operators and blanks pass. A dropped key is no change of the field.
TEST_F(HlibTest, KeyFilterDropsLettersAndSigns) {
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {
      {"aA=", ""},        {",!@#$%&\\zZ", ""},
      {"(1+2)", "(1+2)"}, {"sin(3x0) ^ .5 - 7/2*1", "(30) ^ .5 - 7/2*1"},
      {";?", ";?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Hlib& hlib = Fresh();
    QTest::keyClicks(hlib.Text1, c.keys);
    EXPECT_EQ(hlib.Text1->text(), c.shown);
    const bool changed = *c.shown != '\0';
    EXPECT_EQ(hlib.newer->isEnabled(), changed);
    EXPECT_EQ(hlib.deleteme->isEnabled(), changed);
  }
}

// Each button appends its text at the end wherever the caret was, then puts the caret at the end,
// or between the inner brackets of a function; the field keeps the keyboard focus.
TEST_F(HlibTest, OperatorButtonsAppendTheirTextAndPlaceTheCaret) {
  struct Case {
    const char* name;
    const char* tip;
    const char* appended;
    int caret_back;
  };
  const Case cases[] = {
      {"Image1", "Add", " + ", 0},
      {"Image3", "Subtract", " - ", 0},
      {"Image4", "Multiply", " * ", 0},
      {"Image5", "Divide", " / ", 0},
      {"Image6", "Exponent", "^", 0},
      {"Image7", "Square Root", "R ", 0},
      {"Image8", "Cosine", "(COS())", 2},
      {"Image9", "Sine", "(SIN())", 2},
      {"Image10", "Tangent", "(TAN())", 2},
      {"Image11", "Inverse Cosine", "(ACOS())", 2},
      {"Image12", "Inverse Sine", "(ASIN())", 2},
      {"Image13", "Inverse Tangent", "(ATAN())", 2},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hlib& hlib = Fresh();
    auto* button = Child<QWidget>(&hlib, c.name);
    EXPECT_EQ(button->toolTip(), c.tip);
    EXPECT_EQ(button->geometry(), PxRect(8160, 720 + 360 * k++, 375, 300));
    QTest::keyClicks(hlib.Text1, "12");
    QTest::keyClick(hlib.Text1, Qt::Key_Home);
    hlib.Text1->setSelection(0, 1);  // a selection is neither replaced nor extended
    Click(button);
    const QString want = QStringLiteral("12") + c.appended;
    EXPECT_EQ(hlib.Text1->text(), want);
    EXPECT_EQ(hlib.Text1->cursorPosition(), want.size() - c.caret_back);
    EXPECT_FALSE(hlib.Text1->hasSelectedText());
    EXPECT_EQ(QApplication::focusWidget(), hlib.Text1);
  }
}

// The argument typed after a function button lands inside it, and the button alone enables
// "ShowSteps" and "Clear".
TEST_F(HlibTest, FunctionButtonLeavesTheCaretForItsArgument) {
  Hlib& hlib = Fresh();
  EXPECT_FALSE(hlib.newer->isEnabled());
  Click(Child<QWidget>(&hlib, "Image13"));
  EXPECT_TRUE(hlib.newer->isEnabled());
  EXPECT_TRUE(hlib.deleteme->isEnabled());
  QTest::keyClicks(hlib.Text1, "1");
  Click(Child<QWidget>(&hlib, "Image1"));
  QTest::keyClicks(hlib.Text1, "5");
  EXPECT_EQ(hlib.Text1->text(), "(ATAN(1)) + 5");
  Click(hlib.newer);
  EXPECT_EQ(VisibleRows(hlib),
            (std::vector<Row>{{"(1)", "1"}, {"(ATAN1)", "45"}, {"(45 + 5)", "50"}}));
}

// Rows of an earlier run stay until a later run overwrites them from the top or until Clear,
// which reopens the window in its initial state. An empty field makes ShowSteps do nothing.
TEST_F(HlibTest, EarlierRowsStayUntilOverwrittenOrCleared) {
  Hlib& hlib = Fresh();
  QTest::keyClicks(hlib.Text1, "((1+1)*(2+2))");
  Click(hlib.newer);
  const std::vector<Row> four = {{"(1+1)", "2"}, {"(2+2)", "4"}, {"(2*4)", "8"}, {"(8)", "8"}};
  ASSERT_EQ(VisibleRows(hlib), four);

  hlib.Text1->selectAll();
  QTest::keyClick(hlib.Text1, Qt::Key_Backspace);
  Click(hlib.newer);
  EXPECT_EQ(VisibleRows(hlib), four);
  EXPECT_EQ(hlib.Text1->text(), "");

  QTest::keyClicks(hlib.Text1, "7");
  Click(hlib.newer);
  std::vector<Row> rewritten = four;
  rewritten[0] = {"(7)", "7"};
  EXPECT_EQ(VisibleRows(hlib), rewritten);

  for (int i = 0; i < Hlib::kRows; ++i) {
    const QRgb colour = i % 2 == 0 ? kDarkRed : kDarkGreen;
    for (const char* column : {"lblFormula", "Label1", "lblAnswer"}) {
      EXPECT_EQ(Child<QLabel>(&hlib, Indexed(column, i))->palette().color(QPalette::WindowText),
                QColor(colour))
          << column << i;
    }
  }

  Click(hlib.deleteme);
  ProcessDeferred();
  ASSERT_TRUE(windows_->IsLoaded<Hlib>());
  Hlib& cleared = windows_->Get<Hlib>();
  EXPECT_NE(&cleared, &hlib);
  EXPECT_TRUE(cleared.isVisible());
  EXPECT_EQ(cleared.Text1->text(), "");
  EXPECT_TRUE(VisibleRows(cleared).empty());
  EXPECT_FALSE(cleared.newer->isEnabled());
  EXPECT_FALSE(cleared.deleteme->isEnabled());
  EXPECT_TRUE(cleared.closeme->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), cleared.Text1);
}

// Every caption shows whole, the six rows of a long run included: a wrapping one keeps all its
// lines, a one-line one its full width.
TEST_F(HlibTest, NoCaptionIsCut) {
  Hlib& hlib = Fresh();
  QTest::keyClicks(hlib.Text1, "((1+1)*(2+2))+(3*(4/8))-5");
  Click(hlib.newer);
  ASSERT_EQ(VisibleRows(hlib).size(), 6u);
  ExpectNoCaptionCut(hlib);
}

// "Close" gives the frame's "Simplify Equation" label its idle colour back and unloads the window.
TEST_F(HlibTest, CloseResetsTheMenuLabelAndUnloads) {
  MDIForm1& frame = windows_->Frame();
  frame.show();
  Click(frame.lblSimple);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.lblSimple->TextColor(), MenuActiveColor);
  Hlib& hlib = windows_->Get<Hlib>();
  EXPECT_EQ(QApplication::focusWidget(), hlib.Text1);
  Click(hlib.closeme);
  EXPECT_FALSE(windows_->IsLoaded<Hlib>());
  EXPECT_EQ(frame.lblSimple->TextColor(), MenuIdleColor);
  EXPECT_TRUE(stops_.descriptions.empty());
}

// The bar is as wide as the frame and "Close" keeps its distance from the frame's right edge.
TEST_F(HlibTest, TheBarFollowsTheFrameWidth) {
  Hlib& hlib = Fresh();
  for (int width : {9300, 12000}) {
    SCOPED_TRACE(width);
    windows_->Frame().setFixedWidth(Px(width));
    EXPECT_EQ(hlib.Picture2->width(), Px(width));
    EXPECT_EQ(hlib.closeme->x(), Px(width - 1700));
  }
}

// The bar's buttons show the hand while enabled, and so do the thirteen pictures; the background
// picture does not. The help picture opens the simplify help.
TEST_F(HlibTest, HandPointerAndQuickHelp) {
  Hlib& hlib = Fresh();
  EXPECT_FALSE(ShowsHand(hlib.newer));
  EXPECT_FALSE(ShowsHand(hlib.deleteme));
  EXPECT_TRUE(ShowsHand(hlib.closeme));
  QTest::keyClicks(hlib.Text1, "1");
  EXPECT_TRUE(ShowsHand(hlib.newer));
  EXPECT_TRUE(ShowsHand(hlib.deleteme));
  for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    EXPECT_TRUE(ShowsHand(Child<QWidget>(&hlib, QStringLiteral("Image%1").arg(k)))) << k;
  }
  EXPECT_FALSE(ShowsHand(hlib.Image2));

  EXPECT_EQ(hlib.Image14->toolTip(), "Quick Help");
  EXPECT_EQ(hlib.Image14->geometry(), PxRect(8205, 5040, 285, 270));
  Click(hlib.Image14);
  EXPECT_TRUE(windows_->IsLoaded<frmSimple>());
  EXPECT_TRUE(windows_->Get<frmSimple>().isVisible());
}

}  // namespace
}  // namespace calvex::test
