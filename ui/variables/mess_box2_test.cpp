#include "ui/variables/mess_box2.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <vector>

#include "ui/library/form1.h"
#include "ui/shell/test_support.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/twips.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace calvex::test {
namespace {

class MessBox2Test : public WindowTest {
 protected:
  // The library window reads its file when it loads; an empty library will do.
  MessBox2Test() { home_.WriteLibrary({}); }

  // Puts an equation into the library window's boxes and opens the dialog, as "Compute" does.
  MessBox2& Open(const QString& formula, const QString& variables) {
    Form1& library = windows_->Get<Form1>();
    library.bormula->setText(formula);
    library.ident1->setPlainText(variables);
    return windows_->Show<MessBox2>();
  }

  // Types behind the prompt and clicks "Next", as a user does.
  static void Enter(MessBox2& box, const QString& typed) {
    QTest::keyClicks(box.Text2, typed);
    Click(box.Label1);
  }

  // Replaces the whole entry at once by pasting over it: typing over it would meet the "=" rule
  // after the first key.
  static void PasteOver(MessBox2& box, const QString& entry) {
    QGuiApplication::clipboard()->setText(entry);
    box.Text2->selectAll();
    QTest::keyClick(box.Text2, Qt::Key_V, Qt::ControlModifier);
  }

  bool IsOpen() const { return windows_->IsLoaded<MessBox2>(); }
};

void ExpectFinished(MessBox2& box, const QString& equation, const QString& answer,
                    const QString& stored) {
  EXPECT_EQ(box.Label2->text(), equation);
  EXPECT_EQ(box.Text4->text(), answer);
  EXPECT_TRUE(box.Text4->isVisible());
  EXPECT_FALSE(box.Text2->isVisible());
  EXPECT_EQ(box.lblMessage->text(), stored);
  EXPECT_EQ(box.Label1->text(), "Done");
  EXPECT_EQ(box.Label1->toolTip(), "Done");
  EXPECT_TRUE(box.send->isVisible());
  EXPECT_TRUE(box.Image1->isVisible());
  EXPECT_EQ(box.ValuesTaken, box.VariableCount);
}

struct Computation {
  const char* name;
  QString formula;
  QString variables;    // the library window's lines, "\n" between them
  QStringList prompts;  // what the entry box shows before each value
  QStringList values;
  QString equation;  // the label at the end
  QString answer;
};

// n variables a, b, c, ... with the values 1, 2, 3, ... added up.
Computation Sum(const char* name, int n) {
  Computation c{name, "", "", {}, {}, "", ""};
  QStringList names;
  QStringList values;
  for (int i = 0; i < n; ++i) {
    names << QString(QChar('a' + i));
    values << QString::number(i + 1);
    c.prompts << names.last() + " = ";
  }
  c.formula = names.join('+');
  c.variables = QStringList(c.prompts).join('\n');
  c.values = values;
  c.equation = values.join('+');
  c.answer = QString::number(n * (n + 1) / 2);
  return c;
}

// Each value replaces its name in the equation, prompts follow the variable lines in order, and
// the last value computes, an error text of the engine being an answer like any other; a prompt
// is the line's name up to its "=" and one blank, " =" when the line has no "=".
TEST_F(MessBox2Test, ComputesAStoredEquation) {
  const Computation cases[] = {
      {"cone volume",
       "3.14 * radius ^2 * (height / 3)",
       "radius = radius of base\nheight = height of cone",
       {"radius = ", "height = "},
       {"2", "3"},
       "3.14 * 2 ^2 * (3 / 3)",
       "12.56"},
      {"names without descriptions",
       "(a + c)^n1",
       "a = \nc = \nn1 =",
       {"a = ", "c = ", "n1 = "},
       {"2", "3", "2"},
       "(2 + 3)^2",
       "25"},
      {"one variable", "x*4", "x = side", {"x = "}, {"5"}, "5*4", "20"},
      {"a negative value goes in without brackets", "x^2", "x = ", {"x = "}, {"-3"}, "-3^2", "9"},
      {"an error text of the engine is shown as the answer",
       "1/x",
       "x = ",
       {"x = "},
       {"0"},
       "1/0",
       "*ERR-DIV"},
      {"an empty box is one line without a name", "5*2", "", {" ="}, {"7"}, "5*2", "10"},
      {"a line without \"=\" has no name",
       "r*2",
       "r\nr = radius",
       {" =", "r = "},
       {"1", "4"},
       "4*2",
       "8"},
      Sum("nine variables", 9),
      Sum("eleven variables, beyond the first nine slots", 11),
  };
  for (const Computation& c : cases) {
    SCOPED_TRACE(c.name);
    MessBox2& box = Open(c.formula, c.variables);
    EXPECT_EQ(box.VariableCount, c.prompts.size());
    EXPECT_EQ(box.FormulaText, c.formula);
    EXPECT_EQ(box.Label2->text(), c.formula);
    EXPECT_EQ(box.lblMessage->text(), "Enter numerical data");
    for (int i = 0; i < c.prompts.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(IsOpen());
      EXPECT_EQ(box.ValuesTaken, i);
      EXPECT_EQ(box.Label1->text(), "Next");
      EXPECT_FALSE(box.send->isVisible());
      EXPECT_FALSE(box.Text4->isVisible());
      EXPECT_EQ(box.Text2->text(), c.prompts[i]);
      EXPECT_EQ(box.Text2->cursorPosition(), c.prompts[i].size());
      Enter(box, c.values[i]);
    }
    ExpectFinished(box, c.equation, c.answer, c.formula);
    ASSERT_GE(box.SlotCount(), c.prompts.size());
    for (int i = 0; i < c.prompts.size(); ++i) {
      EXPECT_EQ(box.Text1(i)->text(), c.prompts[i] + c.values[i]);
      EXPECT_EQ(box.Text1(i)->objectName(), Indexed("Text1", i));
      EXPECT_FALSE(box.Text1(i)->isVisible());
    }
    Click(box.Label1);  // "Done"
    EXPECT_FALSE(IsOpen());
    ProcessDeferred();
  }
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(stops_.descriptions, std::vector<QString>());
}

// The road a user takes: a title in the library, then "Compute".
TEST_F(MessBox2Test, OpensFromTheLibrary) {
  home_.WriteLibrary(RecordBytes("Cone", "3.14 * radius ^2 * (height / 3)",
                                 "radius = radius of base\r\nheight = height of cone", "Volume"));
  Form1& library = windows_->Show<Form1>();
  Click(library.lbl[0]);
  Click(library.newer);
  ASSERT_TRUE(IsOpen());
  MessBox2& box = windows_->Get<MessBox2>();
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.size(), QSize(Px(4560), Px(2250)));
  for (int i = 0; i < MessBox2::kSlots; ++i) {
    EXPECT_EQ(box.findChild<QLineEdit*>(Indexed("Text1", i)), box.Text1(i));
  }
  EXPECT_EQ(box.Text1(0)->text(), "radius =");
  EXPECT_EQ(box.Text1(1)->text(), "height =");
  EXPECT_EQ(box.Text1(2)->text(), "");

  // "Compute" again only brings the open dialog to the front, with the state it has.
  Enter(box, "2");
  library.bormula->setText("x*y");
  Click(library.newer);
  EXPECT_EQ(&windows_->Get<MessBox2>(), &box);
  EXPECT_EQ(box.ValuesTaken, 1);
  EXPECT_EQ(box.Label2->text(), "3.14 * 2 ^2 * (height / 3)");
  EXPECT_EQ(box.Text2->text(), "height = ");

  // The title shows the library's equation as it is when the last value is taken.
  library.bormula->setText("3.14 * radius ^2 * (height / 3)");
  Enter(box, "3");
  ExpectFinished(box, "3.14 * 2 ^2 * (3 / 3)", "12.56", "3.14 * radius ^2 * (height / 3)");
  EXPECT_EQ(stops_.descriptions, std::vector<QString>());
}

// The name is what stands before the blank before the first "="; whatever it is, every
// occurrence of it is replaced, inside longer names and function names too, and the value counts
// even when the name is empty. The engine judges the result.
TEST_F(MessBox2Test, TakesTheNameFromTheEditedEntry) {
  struct Case {
    const char* name;
    QString formula;
    QString entry;
    QString equation;
    QString answer;
    bool refused;  // the engine's own box tells of a character it does not know
  };
  const Case cases[] = {
      {"no blank before \"=\" leaves no name", "a*2", "a=5", "a*2", "", true},
      {"a longer name", "ab*2", "ab = 5", "5*2", "10", false},
      {"blanks around name and value", "a*2", "  a   =  5  ", "5*2", "10", false},
      {"a name inside a function name", "TAN(A)", "A = 30", "T30N(30)", "", true},
      {"names are case-sensitive", "a*A", "a = 3", "3*A", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    MessBox2& box = Open(c.formula, "a = ");
    PasteOver(box, c.entry);
    Click(box.Label1);
    ASSERT_TRUE(IsOpen());
    ExpectFinished(box, c.equation, c.answer, c.formula);
    EXPECT_EQ(box.Text1(0)->text(), c.entry);
    if (c.refused) {
      ASSERT_EQ(messages_.shown.size(), 1u);
      EXPECT_EQ(messages_.shown[0].first, "Invalid: Memory Error 102-070A");
      EXPECT_EQ(messages_.shown[0].second, "Error Code");
    } else {
      EXPECT_TRUE(messages_.shown.empty());
    }
    windows_->Unload<MessBox2>();
    ProcessDeferred();
  }
}

// The function names reach the engine as its letters, while the label keeps them as written.
TEST_F(MessBox2Test, EncodesFunctionNamesForTheEngineOnly) {
  MessBox2& box = Open("SIN(x) + (3SQ)", "x = angle");
  Enter(box, "30");
  ExpectFinished(box, "SIN(30) + (3SQ)", "9.5", "SIN(x) + (3SQ)");
  EXPECT_TRUE(messages_.shown.empty());
}

// An entry whose "=" comes first has no room for a name: the dialog closes without a word, at the
// first variable or a later one.
TEST_F(MessBox2Test, ClosesSilentlyOnAnEntryWithoutRoomForAName) {
  for (int earlier_values : {0, 1}) {
    SCOPED_TRACE(earlier_values);
    MessBox2& box = Open("a+b", "a = \nb = ");
    for (int i = 0; i < earlier_values; ++i) Enter(box, "1");
    PasteOver(box, "=5");
    EXPECT_EQ(box.Text2->text(), "=5");
    Click(box.Label1);
    EXPECT_FALSE(IsOpen());
    ProcessDeferred();
  }
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(stops_.descriptions, std::vector<QString>());
  EXPECT_TRUE(windows_->IsLoaded<Form1>());
}

// Whatever takes the "=" out of the entry box, typing or the program, gets it back at the end,
// with the caret at the start.
TEST_F(MessBox2Test, KeepsAnEqualsSignInTheEntryBox) {
  struct Case {
    const char* name;
    std::function<void(QLineEdit*)> edit;
    QString text;
    int caret;
  };
  const Case cases[] = {
      {"deleting the whole entry",
       [](QLineEdit* e) {
         e->selectAll();
         QTest::keyClick(e, Qt::Key_Delete);
       },
       "=", 0},
      {"backspacing over the \"=\"",
       [](QLineEdit* e) {
         QTest::keyClick(e, Qt::Key_Backspace);
         QTest::keyClick(e, Qt::Key_Backspace);
       },
       "speed =", 0},
      {"typing after the whole entry went",
       [](QLineEdit* e) {
         e->selectAll();
         QTest::keyClick(e, Qt::Key_Backspace);
         QTest::keyClicks(e, "7");
       },
       "7=", 1},
      {"a text set by the program", [](QLineEdit* e) { e->setText("xy"); }, "xy=", 0},
      {"editing that keeps an \"=\"", [](QLineEdit* e) { QTest::keyClicks(e, "4"); }, "speed = 4",
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessBox2& box = Open("speed*2", "speed = of the car");
    c.edit(box.Text2);
    EXPECT_EQ(box.Text2->text(), c.text);
    EXPECT_EQ(box.Text2->cursorPosition(), c.caret);
    windows_->Unload<MessBox2>();
    ProcessDeferred();
  }
}

// Only a click on "Next" takes a value; Enter in the entry box does nothing.
// A value of "?" asks for that variable to be found: the dialog then asks for the wanted result
// and shows the value that gives it, by mouse and by keyboard alike. A failure is told and the
// dialog asks again; a second "?" is refused.
TEST_F(MessBox2Test, AQuestionMarkFindsThatVariable) {
  // By mouse: the radius of a circle of area 12.5664, with a second variable given first.
  MessBox2& box = Open("3.1416 * r ^ 2 * k", "k = factor\nr = radius");
  Enter(box, "1");
  Enter(box, "?");
  ASSERT_EQ(box.Text2->text(), "result = ");
  EXPECT_EQ(box.Label1->text(), "Next");
  Enter(box, "12.5664");
  ExpectFinished(box, "3.1416 * 2 ^ 2 * 1", "r = 2", "3.1416 * r ^ 2 * k");
  // -2 gives the same area, and the user is told so.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, "r = 2 gives 12.5664, and so does r = -2.");
  messages_.shown.clear();
  windows_->Unload<MessBox2>();
  ProcessDeferred();

  // A result that falls as the variable grows is found exactly, with nothing else to tell; where
  // no value gives the result exactly, one message says so with the closest value, and nothing
  // says that other values give it.
  struct FindCase {
    const char* formula;
    const char* variables;
    const char* given;
    const char* wanted;
    const char* equation;
    const char* answer;
    const char* message;
  };
  const FindCase finds[] = {
      {"V / R", "V = volts\nR = ohms", "12", "0.05", "12 / 240", "R = 240", ""},
      {"1/(1/f-1/u)", "f = focal length\nu = object distance", "50", "75", "1/(1/50-1/150)",
       "u = 150", "No value of u gives exactly 75; u = 150 gives 75.188, the closest found."},
  };
  for (const FindCase& c : finds) {
    SCOPED_TRACE(c.formula);
    MessBox2& found = Open(c.formula, c.variables);
    Enter(found, c.given);
    Enter(found, "?");
    Enter(found, c.wanted);
    ExpectFinished(found, c.equation, c.answer, c.formula);
    QStringList shown;
    for (const auto& message : messages_.shown) shown << message.first;
    EXPECT_EQ(shown, *c.message ? QStringList{c.message} : QStringList{});
    messages_.shown.clear();
    windows_->Unload<MessBox2>();
    ProcessDeferred();
  }

  // By keyboard, with an equation that gives no number for any value first.
  MessBox2& keys = Open("x / 0 + y", "x = \ny = ");
  QTest::keyClicks(keys.Text2, "?");
  QTest::keyClick(keys.Text2, Qt::Key_Return);
  QTest::keyClicks(keys.Text2, "?");
  QTest::keyClick(keys.Text2, Qt::Key_Return);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, "Only one variable can be found at a time: give y a value.");
  keys.Text2->setText("y = 2");
  QTest::keyClick(keys.Text2, Qt::Key_Return);
  QTest::keyClicks(keys.Text2, "5");
  QTest::keyClick(keys.Text2, Qt::Key_Return);
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[1].first,
            "The equation gives no number for any value of x tried (*ERR-DIV).");
  EXPECT_TRUE(keys.Text2->isVisible()) << "the dialog asks again";
  EXPECT_EQ(keys.Label1->text(), "Next");
  EXPECT_TRUE(stops_.descriptions.empty());
}

// Enter takes the value as "Next" does, and on the result closes the dialog as "Done" does;
// Escape cancels.
TEST_F(MessBox2Test, EnterIsNextAndDoneAndEscapeCancels) {
  MessBox2& box = Open("x*2", "x = ");
  EXPECT_EQ(box.Text2->accessibleName(), "Value for x");
  QTest::keyClicks(box.Text2, "4");
  QTest::keyClick(box.Text2, Qt::Key_Return);
  ExpectFinished(box, "4*2", "8", "x*2");
  EXPECT_EQ(box.focusWidget(), box.Text4) << "the result is read next";
  QTest::keyClick(box.Text4, Qt::Key_Enter);
  ProcessDeferred();
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());

  MessBox2& again = Open("x*2", "x = ");
  QTest::keyClick(again.Text2, Qt::Key_Escape);
  ProcessDeferred();
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());
}

// One prompt per stored variable line, however long: the library's box may wrap a long line on
// screen, but its second part is no variable of its own (the command line reads them alike).
TEST_F(MessBox2Test, AsksOncePerVariableLineHoweverLong) {
  const QString variables = "r = radius of the round base of it, the cone's widest\nh = height";
  MessBox2& box = Open("r*h", variables);
  ASSERT_EQ(box.VariableCount, 2);
  const QStringList prompts = {"r = ", "h = "};
  const QStringList values = {"2", "3"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(box.Text2->text(), prompts[i]);
    Enter(box, values[i]);
  }
  ExpectFinished(box, "2*3", "6", "r*h");
}

// The lines are those the box's line breaks make, whatever its width and whether or not it was
// ever shown.
TEST(VariableLines, AreTheLinesBetweenLineBreaks) {
  constexpr Look kVariablesLook{"Courier New", 12, true, false, kBlack, kWhite, kLeft, false};
  constexpr Control kBox{"ident1", Kind::MultiText, 0, 0, 3375, 1815, "", kVariablesLook};
  struct Case {
    const char* name;
    QString text;
    QStringList lines;
  };
  const Case cases[] = {
      {"empty", "", {""}},
      {"short lines", "a = \nb = speed", {"a = ", "b = speed"}},
      {"an empty line in between", "a = \n\nb = ", {"a = ", "", "b = "}},
      {"a line wider than the box",
       "r = radius of the round base of it",
       {"r = radius of the round base of it"}},
      {"no-break spaces kept", QString("a =\u00a0speed"), {QString("a =\u00a0speed")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget never_shown;
    auto* hidden_box = static_cast<QPlainTextEdit*>(BuildControl(&never_shown, kBox));
    hidden_box->setPlainText(c.text);
    QWidget shown;
    auto* shown_box = static_cast<QPlainTextEdit*>(BuildControl(&shown, kBox));
    shown_box->setPlainText(c.text);
    shown.show();
    EXPECT_EQ(VariableLines(*hidden_box), c.lines);
    EXPECT_EQ(VariableLines(*shown_box), c.lines);
  }
}

// "Cancel" closes the dialog in either state, "Done" once finished; the library stays open.
TEST_F(MessBox2Test, CancelAndDoneClose) {
  struct Case {
    const char* name;
    int values;
    bool cancel;
  };
  const Case cases[] = {
      {"Cancel while asking", 0, true}, {"Cancel when finished", 1, true}, {"Done", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessBox2& box = Open("x+1", "x = ");
    for (int i = 0; i < c.values; ++i) Enter(box, "1");
    Click(c.cancel ? static_cast<QWidget*>(box.lblClear) : box.Label1);
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(windows_->IsLoaded<Form1>());
    EXPECT_FALSE(windows_->IsLoaded<Hlib>());
    ProcessDeferred();
  }
}

// "Simplify" hands the equation with its values, names unencoded, to the simplify window and
// closes the dialog and the library.
TEST_F(MessBox2Test, SimplifyHandsOverTheEquationWithItsValues) {
  MessBox2& box = Open("SIN(x) * y", "x = \ny = ");
  Enter(box, "30");
  Enter(box, "4");
  Click(box.send);
  ASSERT_TRUE(windows_->IsLoaded<Hlib>());
  Hlib& simplify = windows_->Get<Hlib>();
  EXPECT_TRUE(simplify.isVisible());
  EXPECT_TRUE(simplify.newer->isEnabled());
  EXPECT_TRUE(simplify.deleteme->isEnabled());
  EXPECT_EQ(simplify.Text1->text(), "SIN(30) * 4");
  EXPECT_FALSE(IsOpen());
  EXPECT_FALSE(windows_->IsLoaded<Form1>());
  EXPECT_EQ(stops_.descriptions, std::vector<QString>());
}

// The hand shows over "Cancel" and "Simplify" only; "Next"/"Done" and the picture keep the
// ordinary pointer.
TEST_F(MessBox2Test, ShowsTheHandOverCancelAndSimplifyOnly) {
  MessBox2& box = Open("x+1", "x = ");
  EXPECT_TRUE(ShowsHand(box.lblClear));
  EXPECT_FALSE(ShowsHand(box.Label1));
  Enter(box, "1");
  EXPECT_TRUE(ShowsHand(box.send));
  EXPECT_FALSE(ShowsHand(box.Label1));
  EXPECT_FALSE(ShowsHand(box.Image1));
  EXPECT_FALSE(ShowsHand(box.lblMessage));
  EXPECT_FALSE(ShowsHand(box.Label2));
}

void Press(QWidget* w, QPoint at) {
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}
void Drag(QWidget* w, QPoint at) {
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// The title moves the dialog exactly as the strip does, with the four-way pointer over both.
TEST_F(MessBox2Test, DragsByTheStripAndByTheTitle) {
  MessBox2& box = Open("x+1", "x = ");
  for (QWidget* handle : {box.lblTop, static_cast<QWidget*>(box.lblMessage)}) {
    SCOPED_TRACE(handle->objectName().toStdString());
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeAllCursor);
    box.move(100, 100);
    Press(handle, {10, 5});
    Drag(handle, {30, 20});
    EXPECT_EQ(box.pos(), QPoint(120, 115));
  }
}

}  // namespace
}  // namespace calvex::test
