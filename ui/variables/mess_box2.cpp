#include "ui/variables/mess_box2.h"

#include <QPlainTextEdit>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "engine/solve.h"
#include "ui/library/form1.h"
#include "ui/shell/windows.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"

namespace calvex {

namespace {

constexpr QRgb kEquationPink = qRgb(255, 128, 128);
constexpr QRgb kLinkGrey = qRgb(224, 224, 224);

constexpr Look kCancelLook{"Arial", 9.75, false, false, kWhite, kTransparent, kCentre, false};
constexpr Look kEquationLook{
    .points = 11.25, .text = kEquationPink, .align = kCentre, .border = true};
constexpr Look kEntryLook{.back = kWhite, .align = kCentre, .border = true};
constexpr Look kLinkLook{"Arial", 9.75, false, false, kLinkGrey, kTransparent, kLeft, false};

// The title and "Cancel" lie on the strip but belong to the window: the title reaches below the
// strip, and a handle inside the other handle would see every drag twice.
constexpr Control kMessBox2[] = {
    {"lblTop", Kind::Panel, 0, 0, 9255, 495, "", {.back = kBarGrey}},
    {"lblMessage", Kind::Label, 240, 120, 3495, 495, "Enter numerical data", kDialogTextLook},
    {"lblClear", Kind::LabelButton, 3480, 120, 855, 345, "Cancel", kCancelLook, "Cancel"},
    {"Label2", Kind::Frame, 240, 780, 4095, 375, "", kEquationLook},
    {"Text2", Kind::Text, 1440, 1320, 1815, 375, "", kEntryLook},
    {"Text4", Kind::Text, 1440, 1320, 1815, 375, "", kEntryLook, "", nullptr, false},
    {"Label1", Kind::LabelButton, 3360, 1800, 975, 345, "Next", kButtonLook, "Next"},
    {"send", Kind::LabelButton, 270, 1880, 855, 255, "Simplify", kLinkLook, "", nullptr, false},
    {"Image1", Kind::Image, 900, 2000, 165, 225, "hand", {}, "", nullptr, false},
};

}  // namespace

QStringList VariableLines(const QPlainTextEdit& box) {
  return BoxLines(box).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

MessBox2::MessBox2(Windows& windows)
    : CalvexWindow(windows, WindowKind::Dialog, "MessBox2", 4560, 2250) {
  BuildControls(this, kMessBox2);
  lblTop = Child(this, "lblTop");
  lblMessage = Child<QLabel>(this, "lblMessage");
  lblClear = Child<LabelButton>(this, "lblClear");
  Label2 = Child<QLabel>(this, "Label2");
  Text2 = Child<QLineEdit>(this, "Text2");
  Text4 = Child<QLineEdit>(this, "Text4");
  setAccessibleName(QStringLiteral("Enter numerical data"));
  Text4->setAccessibleName(QStringLiteral("Result"));
  Label1 = Child<LabelButton>(this, "Label1");
  send = Child<LabelButton>(this, "send");
  Image1 = Child<PictureButton>(this, "Image1");
  for (int i = 0; i < kSlots; ++i) AddSlot();

  // Unlike "Cancel" and "Simplify", "Next"/"Done" keeps the ordinary pointer.
  Label1->SetHand(false);
  MakeDragHandle(lblTop, this);
  MakeDragHandle(lblMessage, this);

  // The rule holds for every change, the dialog's own prompts included.
  connect(Text2, &QLineEdit::textChanged, this,
          [this] { RunOrStop([this] { KeepEqualsSign(); }); });
  connect(Label1, &LabelButton::clicked, this, [this] { NextOrDone(); });
  PressOnEnter(Label1);
  FocusFirst(Text2);
  PressOnEscape(lblClear);
  connect(lblClear, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { this->windows().Unload<MessBox2>(); }); });
  connect(send, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { HandOverToSimplify(); }); });
}

void MessBox2::AddSlot() {
  auto* slot = new QLineEdit(this);
  TakeAnyLength(slot);
  slot->setObjectName(Indexed("Text1", static_cast<int>(slots_.size())));
  slot->hide();
  slots_.push_back(slot);
}

void MessBox2::Load() {
  Form1& library = windows().Get<Form1>();
  const QStringList lines = VariableLines(*library.ident1);
  VariableCount = static_cast<int>(lines.size());
  ValuesTaken = 0;
  FormulaText = library.bormula->text();
  Label2->setText(FormulaText);
  while (SlotCount() < VariableCount) AddSlot();
  for (int i = 0; i < VariableCount; ++i) {
    // The prompt is the line's name up to and including its first "="; no "=", no prompt.
    const QString& line = lines[i];
    Text1(i)->setText(line.left(line.indexOf(QLatin1Char('=')) + 1));
  }
  Text2->setText(Text1(0)->text() + QLatin1Char(' '));
  Text2->setCursorPosition(static_cast<int>(Text2->text().size()));
  NameEntry();
}

void MessBox2::NameEntry() {
  // A screen reader announces whose value the box asks for: "Value for r".
  const QString prompt = Text2->text();
  Text2->setAccessibleName(QStringLiteral("Value for %1")
                               .arg(TrimBlanks(prompt.left(prompt.indexOf(QLatin1Char('='))))));
}

void MessBox2::KeepEqualsSign() {
  const QString text = Text2->text();
  if (text.contains(QLatin1Char('='))) return;
  Text2->setText(text + QLatin1Char('='));
  Text2->setCursorPosition(0);
}

void MessBox2::NextOrDone() {
  // Any failure closes the dialog without a word; the library record is never touched.
  const bool done = RunSilently([this] {
    if (asking_result_) {
      FindUnknown();
    } else if (ValuesTaken >= VariableCount) {
      windows().Unload<MessBox2>();
    } else {
      TakeValue();
    }
  });
  if (!done) windows().Unload<MessBox2>();
}

void MessBox2::TakeValue() {
  const QString entry = Text2->text();
  const qsizetype p = entry.indexOf(QLatin1Char('=')) + 1;  // counted from 1, 0 when missing
  ++ValuesTaken;
  // The prompt carries one blank before the "=", and the name drops it with the "=". An entry
  // that starts with its "=" leaves a name of negative length, which cannot be taken.
  if (p - 2 < 0) throw std::out_of_range("The entry has no room for a name before its \"=\"");
  const QString name = TrimBlanks(entry.left(p - 2));
  const QString value = TrimBlanks(entry.mid(p));
  const bool unknown = value == QStringLiteral("?") && !name.isEmpty();
  if (unknown && !unknown_.isEmpty()) {
    --ValuesTaken;
    ShowMessage(
        QStringLiteral("Only one variable can be found at a time: give %1 a value.").arg(name),
        QStringLiteral("Calvex"));
    return;
  }
  if (unknown) unknown_ = name;
  Text1(ValuesTaken - 1)->setText(entry);

  if (ValuesTaken < VariableCount) {
    Text2->setText(Text1(ValuesTaken)->text() + QLatin1Char(' '));
    Text2->setFocus();
    Text2->setCursorPosition(static_cast<int>(Text2->text().size()));
    NameEntry();
  }

  // Every occurrence, also inside longer names and function names: the value goes in as typed.
  if (!name.isEmpty() && !unknown) {
    QString equation = Label2->text();
    equation.replace(name, value, Qt::CaseSensitive);
    Label2->setText(equation);
  }

  if (ValuesTaken == VariableCount && !unknown_.isEmpty()) {
    AskForResult();
  } else if (ValuesTaken == VariableCount) {
    ComputeEntered();
    ShowFinished();
  }
}

void MessBox2::AskForResult() {
  asking_result_ = true;
  Text2->setText(QStringLiteral("result = "));
  Text2->setAccessibleName(QStringLiteral("Wanted result"));
  Text2->setFocus();
  Text2->setCursorPosition(static_cast<int>(Text2->text().size()));
}

void MessBox2::FindUnknown() {
  const QString entry = Text2->text();
  const QString wanted = TrimBlanks(entry.mid(entry.indexOf(QLatin1Char('=')) + 1));
  // The equation as Compute would take it: the other values put in, function names as written.
  const Solution found =
      Solve(Label2->text().toStdString(), unknown_.toStdString(), wanted.toStdString());
  const QString value = QString::fromStdString(found.value_text);
  const QString message = QString::fromStdString(found.message);
  if (found.kind == Solution::Kind::NoSolution || found.kind == Solution::Kind::Error) {
    // The dialog keeps asking, so another result can be tried.
    ShowMessage(message, QStringLiteral("Calvex"));
    return;
  }
  // One message at most, the search's own: that no value gives the result exactly, and which
  // other values give the result shown.
  if (!message.isEmpty()) ShowMessage(message, QStringLiteral("Calvex"));
  asking_result_ = false;
  QString equation_with_value = Label2->text();
  Label2->setText(equation_with_value.replace(unknown_, value, Qt::CaseSensitive));
  Text4->setText(QStringLiteral("%1 = %2").arg(unknown_, value));
  Text4->show();
  Text2->hide();
  ShowFinished();
}

void MessBox2::ShowFinished() {
  lblMessage->setText(windows().Get<Form1>().bormula->text());
  const QString done = QStringLiteral("Done");
  Label1->SetCaption(done);
  Label1->setToolTip(done);
  Label1->setAccessibleDescription(done);
  send->show();
  Image1->show();
  // The entry box is gone: the focus goes to the result, where Enter is "Done".
  Text4->setFocus();
}

void MessBox2::ComputeEntered() {
  // The label keeps the function names; only the engine sees their letters.
  const std::string answer = windows().engine().EncodeAndEvaluate(Label2->text().toStdString());
  Text4->setText(QString::fromStdString(answer));
  Text4->show();
  Text2->hide();
}

void MessBox2::HandOverToSimplify() {
  Windows& w = windows();
  Hlib& simplify = w.Show<Hlib>();
  simplify.newer->setEnabled(true);
  simplify.deleteme->setEnabled(true);
  // The equation with the values put in, its function names still as the user wrote them.
  simplify.Text1->setText(Label2->text());
  w.Unload<MessBox2>();
  w.Unload<Form1>();
}

}  // namespace calvex
