#include "ui/wizard/step.h"

#include <QByteArray>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "ui/library/form2.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/access.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/key_filter.h"
#include "ui/toolkit/operator_column.h"
#include "ui/toolkit/twips.h"
#include "ui/wizard/step2.h"
#include "ui/wizard/tims.h"

namespace calvex {

namespace {

constexpr char kFirstQuestion[] = "What is the first step for your equation?";
constexpr char kNextQuestion[] = "What is the next step for your equation?";
constexpr char kBracketMessage[] = "Wizard will generate your brackets.";
constexpr char kTableFullMessage[] =
    "The wizard holds five steps, and all five are taken. Your text stays in the field: Compute "
    "and Add to Library take it as it stands.";

constexpr QRgb kLinkRed = qRgb(255, 0, 0);
constexpr Look kQuestionLook{"Arial", 11.25, true, false, kNavy, kTransparent, kLeft, false};
constexpr Look kFieldLook{"Times New Roman", 12, false, false, kBlack, kWhite, kCentre, false};
constexpr Look kFieldFrameLook{.text = kTeal};
constexpr Look kResultLook{"Arial", 12, false, true, kBlack, kWhite, kCentre, false};
constexpr Look kCaptionLook{"Arial", 12, false, false, kStepBlue, kTransparent, kLeft, false};
constexpr Look kEditLinkLook{.text = kLinkRed};

// The field's edges in twips; the four teal lines frame it one pixel outside.
constexpr int kFieldLeft = 1560, kFieldTop = 1245, kFieldWidth = 4215, kFieldHeight = 420;
constexpr int kFrameLeft = kFieldLeft - 15, kFrameTop = kFieldTop - 15;
constexpr int kFrameRight = kFieldLeft + kFieldWidth, kFrameBottom = kFieldTop + kFieldHeight;

// Step texts start here; they keep this distance from their caption.
constexpr int kStepLeft = 1440, kCaptionClearance = 60;

// Close keeps this distance from the frame's right edge when the frame changes width.
constexpr int kCloseFromRight = 1700;

constexpr Control kStep[] = {
    {"lblTop", Kind::Panel, 0, 0, kFrameWidth, 495, "", {.back = kBarGrey}},
    {"lblDone", Kind::LabelButton, 240, 120, 855, 345, "Compute", kBarLook, "Compute", "lblTop",
     true, false},
    {"lbl10", Kind::LabelButton, 1440, 120, 1455, 345, "Add to Library", kBarLook, "Add to Library",
     "lblTop", true, false},
    {"lblClear", Kind::LabelButton, 3240, 120, 855, 345, "Clear", kBarLook, "Clear All", "lblTop",
     true, false},
    {"Label8", Kind::LabelButton, kFrameWidth - kCloseFromRight, 120, 855, 345, "Close", kBarLook,
     "Close", "lblTop"},
    {"Image2", Kind::Image, 1320, 600, 6630, 4485, "ruled_paper"},
    {"Label7", Kind::Label, 1560, 720, 4815, 375, kFirstQuestion, kQuestionLook},
    {"Text1", Kind::Text, kFieldLeft, kFieldTop, kFieldWidth, kFieldHeight, "", kFieldLook},
    {"Line1", Kind::Line, kFrameLeft, kFrameTop, kFrameRight, kFrameTop, "", kFieldFrameLook},
    {"Line2", Kind::Line, kFrameLeft, kFrameBottom, kFrameRight, kFrameBottom, "", kFieldFrameLook},
    {"Line3", Kind::Line, kFrameLeft, kFrameTop, kFrameLeft, kFrameBottom, "", kFieldFrameLook},
    {"Line4", Kind::Line, kFrameRight, kFrameTop, kFrameRight, kFrameBottom, "", kFieldFrameLook},
    {"lblNext", Kind::LabelButton, 6000, 1320, 855, 345, "Next >", kButtonLook, "Next Step"},
    {"Image15", Kind::Image, 1920, 1950, 3660, 435, "hint", {}, "", nullptr, false},
    {"Text2", Kind::Text, 6120, 5160, 1575, 375, "", kResultLook, "", nullptr, false},
    {"lblFind", Kind::Label, 1440, 5400, 1215, 255, "Label11", {}, "", nullptr, false},
};

// Rows 1 to 5 of the steps table; the colours alternate so that nested steps stay apart.
struct RowLayout {
  const char* step_text;
  const char* edit_link;
  int top;
  QRgb colour;
};
constexpr RowLayout kRows[Step::kRowCount] = {
    {"Label1", "ed1", 2535, kDarkRed}, {"Label2", "ed2", 3045, kDarkGreen},
    {"Label3", "ed3", 3540, kDarkRed}, {"Label4", "ed4", 4065, kDarkGreen},
    {"Label5", "ed5", 4575, kDarkRed},
};

}  // namespace

Step::Step(Windows& windows) : CalvexWindow(windows, WindowKind::Child, "Step") {
  BuildControls(this, kStep);
  for (int n = 1; n <= kRowCount; ++n) {
    const RowLayout& layout = kRows[n - 1];
    const QByteArray caption_name = Indexed("Label6", n).toLatin1();
    const QByteArray caption_text = QStringLiteral("Step %1").arg(n).toLatin1();
    const Look step_look{"Arial", 9.75, false, false, layout.colour, kTransparent, kCentre, false};
    // A caption takes the height its Arial 12 needs, a pixel more than 255 twips, so that the
    // descender of "Step" is not cut off.
    const Control row[] = {
        {layout.step_text, Kind::LabelButton, kStepLeft, layout.top, 4215, 375, "", step_look, "",
         nullptr, false},
        {caption_name.constData(), Kind::Label, kCaptionStart, layout.top, 735, 0,
         caption_text.constData(), kCaptionLook, "", nullptr, false},
        {layout.edit_link, Kind::LabelButton, 7305, layout.top + 60, 735, 255, "edit",
         kEditLinkLook, "", nullptr, false},
    };
    BuildControls(this, row);
    step_texts_[n] = Child<LabelButton>(this, layout.step_text);
    // The step's caption comes to rest over the right end of the row: a long step stays clear of
    // it, showing its start and "…".
    step_texts_[n]->SetRoom(
        QRect(0, 0, Px(kCaptionEnd - kStepLeft - kCaptionClearance), step_texts_[n]->height()));
    captions_[n] = Child<QLabel>(this, Indexed("Label6", n));
    edit_links_[n] = Child<LabelButton>(this, layout.edit_link);
  }

  lblTop = Child(this, "lblTop");
  lblDone = Child<LabelButton>(this, "lblDone");
  lbl10 = Child<LabelButton>(this, "lbl10");
  lblClear = Child<LabelButton>(this, "lblClear");
  Label8 = Child<LabelButton>(this, "Label8");
  lblNext = Child<LabelButton>(this, "lblNext");
  Label7 = Child<QLabel>(this, "Label7");
  Image15 = Child(this, "Image15");
  lblFind = Child<QLabel>(this, "lblFind");
  Text1 = Child<QLineEdit>(this, "Text1");
  Text2 = Child<QLineEdit>(this, "Text2");
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(10);

  // The operator column is shared with the simplify window; its help picture opens our own help.
  Image14 = BuildOperatorColumn(this, Text1);
  connect(Image14, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { this->windows().Show<WizHelp>(); }); });

  connect(Text1, &QLineEdit::textChanged, this, [this] {
    for (LabelButton* button : {lblDone, lbl10, lblClear}) button->setEnabled(true);
  });
  FilterKeys(Text1, [this](char32_t key) { return FilterKey(key); });
  Text1->setAccessibleName(QStringLiteral("Step"));
  setAccessibleName(QStringLiteral("Equation Wizard"));
  Label8->setAccessibleName(QStringLiteral("Close Equation Wizard"));
  // The row text handed to the edit dialog is the wizard's state, never shown.
  HideFromScreenReaders(lblFind);
  DescribePicture(Image15, QStringLiteral("Click a step to insert it above"));
  WalkWithArrows({lblDone, lbl10, lblClear, Label8});
  // Typing always goes to the field, however the wizard came up: at start, after Clear, from the
  // frame's strip, or back from the message box.
  FocusFirst(Text1);
  Text2->setAccessibleName(QStringLiteral("Result"));
  connect(lblNext, &LabelButton::clicked, this, [this] { RunOrStop([this] { Submit(true); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { RunOrStop([this] { SlideCaption(); }); });
  for (int n = 1; n <= kRowCount; ++n) {
    connect(step_texts_[n], &LabelButton::clicked, this,
            [this, n] { RunOrStop([this, n] { InsertRow(n); }); });
    connect(edit_links_[n], &LabelButton::clicked, this,
            [this, n] { RunOrStop([this, n] { EditRow(n); }); });
  }
  connect(lblDone, &LabelButton::clicked, this, [this] { Compute(); });
  connect(lbl10, &LabelButton::clicked, this, [this] { RunOrStop([this] { AddToLibrary(); }); });
  connect(lblClear, &LabelButton::clicked, this, [this] { RunOrStop([this] { Clear(); }); });
  connect(Label8, &LabelButton::clicked, this, [this] { RunOrStop([this] { Close(); }); });
}

void Step::Load() { PlaceOnTop(); }

void Step::Resized() { FollowFrameWidth(lblTop, Label8, kCloseFromRight); }

int Step::NewestRow() const { return StepCount < kRowCount ? StepCount : kRowCount; }

char32_t Step::FilterKey(char32_t key) {
  char32_t answer = 0;
  const bool handled = RunSilently([&] {
    const char32_t upper = UpperCase(key);
    if (upper >= U'A' && upper <= U'Z') {
      Refuse();
      return;
    }
    if (upper == U'(' || upper == U')') {
      ShowBracketMessage();
      return;
    }
    if (IsRefusedSign(upper)) {
      Refuse();
      return;
    }
    if (upper == kEnterKey) {
      Submit(/*by_next=*/false);
      return;
    }
    answer = upper;
  });
  if (!handled) {
    Text1->clear();
    return 0;
  }
  return answer;
}

void Step::ShowBracketMessage() {
  // The box's Close shows the wizard again, with the field as it was.
  setVisible(false);
  MessBox& box = windows().Show<MessBox>();
  // Its Close brings the wizard back, loading it again should it have gone meanwhile.
  box.OnClose([&registry = windows()] { registry.Get<Step>().setVisible(true); });
  box.lblMessage->setText(QString::fromLatin1(kBracketMessage));
}

void Step::Submit(bool by_next) {
  if (StepCount >= kRowCount) {
    // The table is full: a sixth step would be lost without a word, so the text stays where the
    // user typed it, and Compute and Add to Library take it from there.
    ShowMessage(QString::fromLatin1(kTableFullMessage), QStringLiteral("Calvex"));
    return;
  }
  ++StepCount;
  Text1->setText(QLatin1Char('(') + Text1->text() + QLatin1Char(')'));
  const int n = StepCount;
  // The timer moves only the newest caption, so one still under way arrives at once.
  if (n > 1 && caption_left_[n - 1] != kCaptionEnd) FinishSlide(n - 1);
  step_texts_[n]->SetCaption(Text1->text());
  step_texts_[n]->show();
  caption_left_[n] = kCaptionStart;
  captions_[n]->move(Px(kCaptionStart), captions_[n]->y());
  captions_[n]->show();
  Text1->clear();
  Timer1->start();
  Label7->setText(QString::fromLatin1(kNextQuestion));
  Image15->show();
  // Enter leaves the last result in view, so the user can compare it with the next step.
  if (by_next) Text2->clear();
  Announce(this, QStringLiteral("Step %1: %2").arg(n).arg(step_texts_[n]->text()));
}

void Step::SlideCaption() {
  // Submissions beyond the table are discarded, so the newest row is then the last one, whose
  // caption may still be on its way.
  const int n = NewestRow();
  if (n == 0 || caption_left_[n] <= kCaptionEnd) {
    Timer1->stop();
    return;
  }
  caption_left_[n] -= kCaptionStep;
  captions_[n]->move(Px(caption_left_[n]), captions_[n]->y());
  if (caption_left_[n] <= kCaptionEnd) FinishSlide(n);
}

void Step::FinishSlide(int row) {
  if (row == NewestRow()) Timer1->stop();
  caption_left_[row] = kCaptionEnd;
  captions_[row]->move(Px(kCaptionEnd), captions_[row]->y());
  edit_links_[row]->show();
}

void Step::InsertRow(int row) {
  // Appended whatever the caret's place: a step that comes first is clicked before typing.
  AppendToField(Text1, step_texts_[row]->text());
}

void Step::EditRow(int row) {
  lblFind->setText(step_texts_[row]->text());
  Step2& dialog = windows().Get<Step2>();
  dialog.OldStepText = lblFind->text();
  dialog.Text1->setText(step_texts_[row]->text());
  windows().Show<Step2>();
}

void Step::Compute() {
  const bool computed = RunSilently([this] {
    Text2->show();
    if (Text1->text().isEmpty()) {
      if (NewestRow() == 0) throw std::runtime_error("There is no step to compute");
      Text1->setText(step_texts_[NewestRow()]->text());
    }
    // Error texts of the engine are shown like results; the user reads them in the box.
    const std::string result = windows().engine().EncodeAndEvaluate(Text1->text().toStdString());
    Text2->setText(QString::fromStdString(result));
    // The result box takes no focus of its own: the result is told where the keyboard is.
    Announce(this, QStringLiteral("Result: %1").arg(Text2->text()));
  });
  if (!computed) Text2->hide();
}

void Step::AddToLibrary() {
  // With the field emptied again and no step listed there is no equation to hand over.
  if (Text1->text().isEmpty() && NewestRow() == 0) return;
  Windows& w = windows();
  Form2& review = w.Show<Form2>();
  if (Text1->text().isEmpty()) Text1->setText(step_texts_[NewestRow()]->text());
  // A step typed but not submitted goes as typed, without the brackets of a step.
  review.Text2->setText(Text1->text());
  // The wizard waits behind the review window until the entry is stored: cancelling the naming
  // or the review brings it back with its steps.
  w.Show<tims>();
}

void Step::Clear() {
  Windows& w = windows();
  w.Unload<Step>();
  w.Show<Step>();
}

void Step::Close() {
  Windows& w = windows();
  w.Frame().Label3->SetTextColor(MenuIdleColor);
  w.Unload<Step>();
}

}  // namespace calvex
