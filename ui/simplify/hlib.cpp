#include "ui/simplify/hlib.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/steps.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/access.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/key_filter.h"
#include "ui/toolkit/operator_column.h"
#include "ui/toolkit/twips.h"

namespace calvex {

namespace {

constexpr Look kPromptLook{"Arial", 11.25, true, false, kNavy, kTransparent, kLeft, false};
constexpr Look kFieldLook{"Times New Roman", 12, false, false, kBlack, kWhite, kCentre, false};
constexpr Look kStepLook{"Arial", 12, false, false, kStepBlue, kTransparent, kLeft, false};
constexpr Look kRowLook{"Arial", 9.75, false, false, kBlack, kTransparent, kCentre, false};
constexpr Look kEqualsLook{"Arial", 8.25, false, false, kBlack, kTransparent, kCentre, false};

// The ruled picture comes first so that everything else lies on top of it.
constexpr Control kHlib[] = {
    {"Image2", Kind::Image, 1320, 600, 6630, 4485, "ruled_paper"},
    {"Picture2", Kind::Panel, 0, 0, 8295, 495, "", {.back = kBarGrey}},
    {"newer", Kind::LabelButton, 240, 120, 1095, 255, "ShowSteps", kBarLook, "Simplify Equation",
     "Picture2", true, false},
    {"deleteme", Kind::LabelButton, 1640, 120, 735, 255, "Clear", kBarLook, "Clear All", "Picture2",
     true, false},
    {"closeme", Kind::LabelButton, 7080, 120, 735, 255, "Close", kBarLook, "Close", "Picture2"},
    {"Label7", Kind::Label, 2620, 720, 2655, 375, "Enter your equation", kPromptLook},
    {"Shape1", Kind::Shape, 2620, 1200, 4335, 495, "", {.text = kTeal}},
    {"Text1", Kind::Text, 2640, 1245, 4215, 420, "", kFieldLook},
};

// The four controls of a step row; those with row_colour take the row's alternating colour, a
// numbered caption gets the step number (row index + 1) appended.
struct RowColumn {
  const char* name;
  int left;
  int width;
  int height;
  int top_shift;  // twips above the row's line, to sit the larger step caption on the same line
  const char* caption;
  bool numbered;
  Look look;
  bool row_colour;
  // A group or an answer can be longer than its label: it shows its start and "…" then.
  bool fitted = false;
};

// A step caption takes the height its Arial 12 needs, a pixel more than 255 twips, so that the
// descender of "Step" is not cut off.
constexpr RowColumn kRowColumns[] = {
    {"lblStep", 1800, 735, 0, 30, "Step", true, kStepLook, false},
    {"lblFormula", 3000, 2055, 375, 0, "", false, kRowLook, true, true},
    {"Label1", 5100, 255, 255, 0, "=", false, kEqualsLook, true},
    {"lblAnswer", 5400, 2055, 375, 0, "", false, kRowLook, true, true},
};

constexpr int kRowTops[Hlib::kRows] = {1990, 2510, 3010, 3520, 4040, 4550};
// A row's extent, from the step caption's left edge to the answer's right edge, twips.
constexpr int kRowLeft = 1800, kRowRight = 5400 + 2055, kRowHeight = 405;
constexpr QRgb kRowColours[] = {kDarkRed, kDarkGreen};

// "Close" keeps this distance from the frame's right edge when the frame changes width.
constexpr int kCloseFromRight = 1700;

}  // namespace

Hlib::Hlib(Windows& windows) : CalvexWindow(windows, WindowKind::Child, "Hlib") {
  BuildControls(this, kHlib);
  for (int i = 0; i < kRows; ++i) {
    for (const RowColumn& column : kRowColumns) {
      const QByteArray name = Indexed(column.name, i).toLatin1();
      QByteArray caption(column.caption);
      if (column.numbered) caption += QByteArray::number(i + 1);
      Look look = column.look;
      if (column.row_colour) look.text = kRowColours[i % 2];
      BuildControl(this, {name.constData(), column.fitted ? Kind::FittedLabel : Kind::Label,
                          column.left, kRowTops[i] - column.top_shift, column.width, column.height,
                          caption.constData(), look, "", nullptr, false});
    }
    lblStep[i] = Child<QLabel>(this, Indexed("lblStep", i));
    lblFormula[i] = Child<FittedLabel>(this, Indexed("lblFormula", i));
    Label1[i] = Child<QLabel>(this, Indexed("Label1", i));
    lblAnswer[i] = Child<FittedLabel>(this, Indexed("lblAnswer", i));
    // The row as a screen reader reads it, from the step's caption to its answer, reached by Tab
    // after the field.
    StepRow[i] = MakeReadingLine(this, Indexed("StepRow", i),
                                 QRect(kRowLeft, kRowTops[i] - kRowColumns[0].top_shift,
                                       kRowRight - kRowLeft, kRowHeight));
  }

  Picture2 = Child(this, "Picture2");
  newer = Child<LabelButton>(this, "newer");
  deleteme = Child<LabelButton>(this, "deleteme");
  closeme = Child<LabelButton>(this, "closeme");
  Label7 = Child<QLabel>(this, "Label7");
  Text1 = Child<QLineEdit>(this, "Text1");
  Image2 = Child<PictureButton>(this, "Image2");
  Image14 = BuildOperatorColumn(this, Text1);

  // Any change, also one made by a button or by the variable-entry dialog, enables the two; only
  // reopening the window disables them again.
  connect(Text1, &QLineEdit::textChanged, this, [this] {
    newer->setEnabled(true);
    deleteme->setEnabled(true);
  });
  Text1->setAccessibleName(QStringLiteral("Equation"));
  setAccessibleName(QStringLiteral("Simplify Equation"));
  closeme->setAccessibleName(QStringLiteral("Close Simplify Equation"));
  WalkWithArrows({newer, deleteme, closeme});
  FilterKeys(Text1, [this](char32_t key) -> char32_t {
    // Enter shows the steps, as "ShowSteps" does.
    if (key == kEnterKey) {
      newer->Click();
      return 0;
    }
    char32_t answer = 0;
    if (!RunSilently([&] { answer = FilterKey(key); })) Text1->clear();
    return answer;
  });
  connect(newer, &LabelButton::clicked, this, [this] { ShowSteps(); });
  connect(deleteme, &LabelButton::clicked, this, [this] { RunOrStop([this] { Clear(); }); });
  connect(closeme, &LabelButton::clicked, this, [this] { RunOrStop([this] { Close(); }); });
  connect(Image14, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { this->windows().Show<frmSimple>(); }); });
}

char32_t Hlib::FilterKey(char32_t key) {
  // Only the operator buttons may put letters into the field, so function names always arrive
  // whole and bracketed. Signs the engine refuses but the filter lets through, such as ";", meet
  // the engine's character check and its message box.
  const char32_t upper = UpperCase(key);
  if ((upper >= U'A' && upper <= U'Z') || IsRefusedSign(upper)) return Refuse();
  return upper;
}

void Hlib::ShowSteps() {
  const QString typed = Text1->text();
  if (typed.isEmpty()) return;
  // Every failure, the engine's included, ends the steps with the rows done so far.
  int shown = 0;
  RunSilently([&] { shown = RunSteps(typed); });
  Text1->setText(typed);
  // The rows appear away from the focus: a screen reader is told how many and the last one.
  if (shown == 0) {
    Announce(this, QStringLiteral("No step could be worked out."));
  } else {
    Announce(this, QStringLiteral("%1 %2. %3")
                       .arg(shown)
                       .arg(shown == 1 ? QStringLiteral("step") : QStringLiteral("steps"))
                       .arg(StepRow[shown - 1]->accessibleName()));
  }
}

int Hlib::RunSteps(const QString& typed) {
  // Every step is worked out, not only those the rows show: an expression that needs more keeps
  // its value in view on the last row. The steps end at the first group without a numeric
  // answer, keeping the rows before it.
  std::string rest;
  const std::vector<GroupStep> steps = GroupSteps(
      typed.toStdString(), std::numeric_limits<std::size_t>::max(),
      [this](const std::string& group) {
        StepGroup = QString::fromStdString(group);
        EvaluateStep();
        return StepValue;
      },
      &rest);
  // The steps reached the value of the whole text when no group is left in it.
  const bool summed_up = steps.size() > kRows && rest.find(')') == std::string::npos;
  const std::size_t shown = std::min<std::size_t>(steps.size(), kRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const bool last = i + 1 == kRows;
    if (last && summed_up) {
      // The last row gives the value and tells how many steps lead to it unseen.
      lblStep[i]->setText(QStringLiteral("Result"));
      lblFormula[i]->SetCaption(
          QStringLiteral("%1 steps not shown").arg(steps.size() - (kRows - 1)));
      lblAnswer[i]->SetCaption(QString::fromStdString(steps.back().answer));
    } else {
      lblStep[i]->setText(QStringLiteral("Step%1").arg(i + 1));
      lblAnswer[i]->SetCaption(QString::fromStdString(steps[i].answer));
      lblFormula[i]->SetCaption(QString::fromStdString(steps[i].group));
    }
    for (QLabel* control : {lblStep[i], static_cast<QLabel*>(lblFormula[i]), Label1[i],
                            static_cast<QLabel*>(lblAnswer[i])}) {
      control->show();
    }
    StepRow[i]->setAccessibleName(QStringLiteral("%1: %2 = %3")
                                      .arg(lblStep[i]->text(), lblFormula[i]->accessibleName(),
                                           lblAnswer[i]->accessibleName()));
    StepRow[i]->show();
  }
  return static_cast<int>(shown);
}

void Hlib::EvaluateStep() {
  const std::string answer = windows().engine().EncodeAndEvaluate(StepGroup.toStdString());
  StepValue = StrictNumber(answer);
}

void Hlib::Clear() {
  Windows& registry = windows();
  registry.Unload<Hlib>();
  registry.Show<Hlib>();
}

void Hlib::Close() {
  windows().Frame().lblSimple->SetTextColor(MenuIdleColor);
  windows().Unload<Hlib>();
}

void Hlib::Activate() { Text1->setFocus(); }

void Hlib::Resized() { FollowFrameWidth(Picture2, closeme, kCloseFromRight); }

void Hlib::showEvent(QShowEvent* event) {
  CalvexWindow::showEvent(event);
  // A full-size window becomes the active one whenever it shows.
  RunOrStop([this] { Activate(); });
}

}  // namespace calvex
