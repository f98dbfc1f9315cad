#include "ui/wizard/tims.h"

#include "ui/library/form2.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/twips.h"

namespace calvex {

namespace {

constexpr int kWidth = 4560;
constexpr int kFirstHeight = 2040;
// From the third screen on the dialog grows to show the equation above the field.
constexpr int kGrownHeight = 3360;
constexpr int kGrownFieldTop = 1300;
constexpr int kGrownNextTop = 2880;

constexpr Look kFieldLook{"Arial", 12, false, false, kBlack, kWhite, kCentre, true};
constexpr Look kEquationLook{"Arial", 11.25, true, false, kWhite, kTransparent, kCentre, false};
constexpr Look kLinesLook{"Courier New", 12, false, false, kBlack, kWhite, kLeft, true};

// The prompt and Cancel lie on the bar as its siblings, not its children: a press on them must
// not reach the bar, or the prompt would drag twice and Cancel would drag at all.
constexpr Control kTims[] = {
    {"lblTop", Kind::Panel, 0, 0, 9255, 495, "", {.back = kBarGrey}},
    {"lblStuff", Kind::Label, 240, 120, 3255, 375, "Enter a Name for your Equation",
     kDialogTextLook},
    {"Label1", Kind::LabelButton, 3600, 120, 735, 375, "Cancel", kDialogTextLook},
    {"Text1", Kind::Text, 240, 840, 4095, 405, "", kFieldLook},
    {"lbl22", Kind::Label, 240, 840, 4095, 375, "", kEquationLook, "", nullptr, false},
    {"lblEx", Kind::Label, 1320, 2000, 1935, 375, "example:  (a + c)^n1", kDialogTextLook, "",
     nullptr, false},
    {"lblClear", Kind::LabelButton, 3480, 1560, 855, 345, "Next", kButtonLook, "Next"},
    {"Text2", Kind::MultiText, 480, 1300, 3495, 1470, "", kLinesLook, "", nullptr, false},
};

// Names that cannot be operands: the functions (the inverse ones before the names they contain)
// and the root letter.
constexpr const char* kRemoved[] = {" ",    "(",   ")",   "ACOS", "ATAN",
                                    "ASIN", "COS", "TAN", "SIN",  "R"};
constexpr const char* kOperators[] = {"*", "+", "-", "/", "^"};
constexpr char kLineEnd[] = " = ";

}  // namespace

QString BuildVariableList(const QString& equation) {
  QString lines = equation;
  for (const char* name : kRemoved) lines.remove(QLatin1String(name), Qt::CaseSensitive);
  const QString new_line = QLatin1String(kLineEnd) + QStringLiteral("\r\n");
  for (const char* op : kOperators) lines.replace(QLatin1String(op), new_line, Qt::CaseSensitive);
  return lines + QLatin1String(kLineEnd);
}

tims::tims(Windows& windows)
    : CalvexWindow(windows, WindowKind::Dialog, "tims", kWidth, kFirstHeight) {
  BuildControls(this, kTims);
  lblTop = Child(this, "lblTop");
  lblStuff = Child<QLabel>(this, "lblStuff");
  Label1 = Child<LabelButton>(this, "Label1");
  Text1 = Child<QLineEdit>(this, "Text1");
  lbl22 = Child<QLabel>(this, "lbl22");
  lblEx = Child<QLabel>(this, "lblEx");
  lblClear = Child<LabelButton>(this, "lblClear");
  Text2 = Child<QPlainTextEdit>(this, "Text2");
  Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MakeDragHandle(lblTop, this);
  MakeDragHandle(lblStuff, this);
  PressOnEnter(lblClear);
  PressOnEscape(Label1);
  // Typing goes to the name at once: the dialog must not open on Cancel.
  FocusFirst(Text1);
  Text2->setAccessibleName(QStringLiteral("Variables"));
  NameField();
  // The review window is where the user checks the entry, so the dialog reports nothing.
  connect(lblClear, &LabelButton::clicked, this, [this] { RunSilently([this] { Next(); }); });
  connect(Label1, &LabelButton::clicked, this, [this] { RunSilently([this] { Cancel(); }); });
}

void tims::Next() {
  Windows& w = windows();
  // The frame's menu labels may have closed the review window: nothing is left to fill.
  if (!w.IsLoaded<Form2>()) {
    w.Unload<tims>();
    return;
  }
  Form2& review = w.Get<Form2>();
  switch (DialogStage) {
    case 1:
      review.Text1->setText(Text1->text());
      Text1->clear();
      lblStuff->setText(QStringLiteral("Enter a Description"));
      break;
    case 2:
      review.Text6->setText(Text1->text());
      Text1->setText(review.Text2->text());
      lblStuff->setText(QStringLiteral("Replace Numbers with Letters"));
      lbl22->setText(review.Text2->text());
      lbl22->show();
      Text1->move(Text1->x(), Px(kGrownFieldTop));
      lblEx->show();
      setFixedSize(Px(kWidth), Px(kGrownHeight));
      lblClear->move(lblClear->x(), Px(kGrownNextTop));
      break;
    case 3: {
      lblStuff->setText(QStringLiteral("Enter Variables"));
      review.Text2->setText(Text1->text());
      lbl22->setText(Text1->text());
      Text1->hide();
      lblEx->hide();
      Text2->show();
      Text2->setPlainText(BuildVariableList(lbl22->text()));
      // The caret waits after the first " = ", ready for the first variable's meaning.
      QTextCursor caret = Text2->textCursor();
      caret.setPosition(static_cast<int>(Text2->toPlainText().indexOf(QLatin1String(kLineEnd))) +
                        3);
      Text2->setTextCursor(caret);
      Text2->setFocus();
      break;
    }
    default:
      review.Text3->setPlainText(Text2->toPlainText());
      w.Unload<tims>();
      return;
  }
  ++DialogStage;
  NameField();
}

void tims::NameField() {
  // The dialog and its field are named by the prompt on its bar, which changes from screen to
  // screen.
  setAccessibleName(lblStuff->text());
  Text1->setAccessibleName(lblStuff->text());
}

void tims::Cancel() {
  Windows& w = windows();
  w.Unload<tims>();
  w.Unload<Form2>();
}

}  // namespace calvex
