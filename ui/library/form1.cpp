#include "ui/library/form1.h"

#include <QTextDocument>

#include "engine/engine.h"
#include "store/store.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/access.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/twips.h"
#include "ui/variables/mess_box2.h"

namespace calvex {

namespace {

constexpr QRgb kRuleCream = qRgb(254, 249, 235);
constexpr QRgb kSeparatorGrey = qRgb(128, 128, 128);

constexpr Look kTitleLook{"Arial", 8.25, false, false, kWhite, kTransparent, kLeft, false};
constexpr Look kNameLook{"Arial", 14.25, false, false, kNavy, kTransparent, kLeft, false};
constexpr Look kDescLook{"Arial", 12, true, false, qRgb(0, 128, 0), kTransparent, kLeft, false};
constexpr Look kFormulaLook{"Arial", 14.25, true, false, qRgb(192, 0, 0), kWhite, kCentre, true};
constexpr Look kHeadingLook{"Arial", 8.25, false, true, kBlack, kTransparent, kLeft, false};
constexpr Look kVariablesLook{"Courier New",     12,     true,  false,
                              qRgb(128, 0, 128), kWhite, kLeft, false};
constexpr Look kFrameLook{.back = kWhite, .border = true};
// The two numbers sit below the visible area: other windows read and set them, the user never.
constexpr Look kNumberLook{.back = kWhite, .border = true};

// Parents come before their children, and frames before what they surround.
constexpr Control kForm1[] = {
    {"Picture2", Kind::Panel, 0, 0, 8295, 495, "", {.back = kBarGrey}},
    {"Label3", Kind::LabelButton, 240, 120, 735, 255, "Edit", kBarLook, "Edit Equation", "Picture2",
     true, false},
    {"deleteme", Kind::LabelButton, 1130, 120, 735, 255, "Delete", kBarLook, "Delete Record",
     "Picture2", true, false},
    {"newer", Kind::LabelButton, 2160, 120, 975, 255, "Compute", kBarLook, "Calculate", "Picture2",
     true, false},
    {"closeme", Kind::LabelButton, 7080, 120, 735, 255, "Close", kBarLook, "Close Library",
     "Picture2"},
    {"Picture1", Kind::Panel, 0, 480, 2055, 5295, "", {.back = kSlateBlue}},
    {"Line4", Kind::Line, 2040, 10, 0, 10, "", {.text = kRuleCream}, "", "Picture1"},
    {"nLbl", Kind::Label, 2880, 720, 4575, 375, "", kNameLook},
    {"desc", Kind::Label, 2880, 1320, 4695, 495, "", kDescLook},
    {"bormula", Kind::Text, 2880, 1920, 4695, 450, "", kFormulaLook, "Copy and Paste"},
    {"Line1(1)", Kind::Line, 3195, 2640, 7415, 2640, "", {.text = kSeparatorGrey}},
    {"Label1", Kind::Frame, 2880, 2880, 4695, 2415, "", kFrameLook},
    {"Label2", Kind::Label, 3075, 3000, 975, 255, "Variables:", kHeadingLook},
    {"ident1", Kind::MultiText, 4035, 3240, 3375, 1815, "", kVariablesLook},
    {"Image14", Kind::Picture, 8640, 5160, 285, 270, "help", {}, "Quick Help"},
    {"Text2", Kind::Text, 5400, 5640, 855, 285, "0", kNumberLook},
    {"box1", Kind::Text, 7200, 5640, 735, 285, "1", kNumberLook},
};

// The title labels, one per record number k, 300 twips apart on the side bar.
constexpr const char* kTitleNames[LibraryCapacity] = {"lbl1",  "lbl2",  "lbl3",  "lbl4",  "lbl5",
                                                      "lbl6",  "lbl7",  "lbl8",  "lbl9",  "lbl10",
                                                      "lbl11", "lbl12", "lbl13", "lbl14", "lbl15"};

constexpr Control TitleRow(int k) {
  // Not a slip: lbl6 and lbl7 are 15 twips narrower than the others.
  const int width = (k == 6 || k == 7) ? 1680 : 1695;
  return {kTitleNames[k - 1], Kind::LabelButton, 240, 300 * k, width, 255, "", kTitleLook, "",
          "Picture1"};
}

int WholeNumber(const QLineEdit* box) {
  return RoundToInteger(StrictNumber(box->text().toStdString()));
}

}  // namespace

QString VariableLinesForDisplay(const QString& stored) {
  QString shown = stored;
  return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString VariableLinesForStorage(const QString& shown) {
  QString stored = shown;
  return stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QString BoxLines(const QPlainTextEdit& box) { return DocumentLines(*box.document()); }

QString DocumentLines(const QTextDocument& document) {
  QString lines = document.toRawText();
  return lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
      .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

QString VariableLinesAsShown(const QString& stored) {
  QTextDocument document;
  document.setPlainText(VariableLinesForDisplay(stored));
  return DocumentLines(document);
}

Form1::Form1(Windows& windows) : CalvexWindow(windows, WindowKind::Child, "Form1") {
  BuildControls(this, kForm1);
  for (int k = 1; k <= LibraryCapacity; ++k) BuildControl(this, TitleRow(k));

  Picture2 = Child(this, "Picture2");
  Picture1 = Child(this, "Picture1");
  Label3 = Child<LabelButton>(this, "Label3");
  deleteme = Child<LabelButton>(this, "deleteme");
  newer = Child<LabelButton>(this, "newer");
  closeme = Child<LabelButton>(this, "closeme");
  nLbl = Child<QLabel>(this, "nLbl");
  desc = Child<QLabel>(this, "desc");
  bormula = Child<QLineEdit>(this, "bormula");
  ident1 = Child<QPlainTextEdit>(this, "ident1");
  Text2 = Child<QLineEdit>(this, "Text2");
  box1 = Child<QLineEdit>(this, "box1");
  Image14 = Child<PictureButton>(this, "Image14");
  ShowStartOfLongText(bormula);
  bormula->setAccessibleName(QStringLiteral("Equation"));
  ident1->setAccessibleName(QStringLiteral("Variables"));
  // The two numbers only hold the window's state: other windows set them, the user never.
  for (QLineEdit* state : {Text2, box1}) {
    state->setFocusPolicy(Qt::NoFocus);
    state->setReadOnly(true);
  }
  PressOnEscape(closeme);
  setAccessibleName(QStringLiteral("Library"));
  closeme->setAccessibleName(QStringLiteral("Close Library"));
  WalkWithArrows({Label3, deleteme, newer, closeme});
  for (int k = 1; k <= LibraryCapacity; ++k) {
    LabelButton* title = Child<LabelButton>(this, kTitleNames[k - 1]);
    lbl[k - 1] = title;
    // A label without a title is still clickable (it selects a free slot) but does not invite it.
    title->SetHandRule([title] { return !title->text().isEmpty(); },
                       QStringLiteral("Free slot %1").arg(k));
    connect(title, &LabelButton::clicked, this, [this, k] { SelectTitle(k); });
  }
  OrderTab();
  connect(newer, &LabelButton::clicked, this, [this] { RunOrStop([this] { Compute(); }); });
  connect(Label3, &LabelButton::clicked, this, [this] { Edit(); });
  connect(deleteme, &LabelButton::clicked, this, [this] {
    RunOrTell([this] { Delete(); }, QStringLiteral("The entry was not deleted."));
  });
  connect(closeme, &LabelButton::clicked, this, [this] { RunOrStop([this] { Close(); }); });
  connect(Image14, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { this->windows().Show<Help1>(); }); });
}

void Form1::Load() {
  const std::vector<EquationRecord> records = ReadAllRecords();
  for (size_t i = 0; i < lbl.size(); ++i) {
    lbl[i]->SetCaption(i < records.size() ? FieldText(records[i].Title) : QString());
  }
  box1->setText(QString::number(NextFreeEntry(records)));
}

void Form1::OrderTab() {
  // Tab reads the window as the eye does: the bar, the titles down the side, then the fields. Qt
  // orders only controls that take the focus, and a free title slot does not (all of them, before
  // the load): each title takes it for the moment, so that a slot keeps its place in the order
  // when an entry fills it later.
  std::vector<Qt::FocusPolicy> policies;
  for (LabelButton* title : lbl) {
    policies.push_back(title->focusPolicy());
    title->setFocusPolicy(Qt::TabFocus);
  }
  QWidget* previous = closeme;
  const auto follow = [&previous](QWidget* next) {
    setTabOrder(previous, next);
    previous = next;
  };
  for (LabelButton* title : lbl) follow(title);
  for (QWidget* field : {static_cast<QWidget*>(bormula), static_cast<QWidget*>(ident1)}) {
    follow(field);
  }
  follow(Image14);
  for (std::size_t i = 0; i < lbl.size(); ++i) lbl[i]->setFocusPolicy(policies[i]);
}

void Form1::Unload() { windows().Unload<MessBox2>(); }

void Form1::Resized() { FollowFrameWidth(Picture2, closeme, 1700); }

void Form1::SelectTitle(int n) {
  RunOrStop([this, n] {
    Text2->setText(QString::number(n));
    const std::optional<EquationRecord> record = ReadRecord(n);
    const EquationRecord fields = record.value_or(EquationRecord{});
    shown_ = record;
    const QString title = FieldText(fields.Title);
    lbl[n - 1]->SetCaption(title);
    nLbl->setText(title);
    bormula->setText(FieldText(fields.Formula));
    ident1->setPlainText(VariableLinesForDisplay(FieldText(fields.Variables)));
    desc->setText(FieldText(fields.Description));
    for (LabelButton* action : {newer, deleteme, Label3}) action->setEnabled(true);
    // The title is the one chosen, which a screen reader says as the title is pressed.
    for (LabelButton* other : lbl) other->SetSelected(other == lbl[n - 1]);
  });
}

int Form1::SelectedEntry() const { return WholeNumber(Text2); }
int Form1::NextFree() const { return WholeNumber(box1); }

void Form1::Compute() {
  // The dialog reads the equation and the variable lines from this window when it loads.
  if (!bormula->text().isEmpty()) windows().Show<MessBox2>();
}

void Form1::Edit() {
  const QString refusal = QStringLiteral("Choose an equation to edit");
  const QString title = QStringLiteral("Kelvodanware");
  if (bormula->text().isEmpty()) {
    ShowMessage(refusal, title);
    return;
  }
  const bool opened = RunSilently([this] {
    Form2& review = windows().Show<Form2>();
    review.SetEditing();
    review.Text1->setText(nLbl->text());
    review.Text2->setText(bormula->text());
    review.Text3->setPlainText(BoxLines(*ident1));
    review.Text6->setText(desc->text());
    if (shown_) review.KeepStored(*shown_);
  });
  if (!opened) ShowMessage(refusal, title);
}

void Form1::Delete() {
  if (Text2->text() == QStringLiteral("0")) return;
  const int selected = SelectedEntry();
  const int entries = NextFree() - 1;
  const std::vector<EquationRecord> library = ReadAllRecords();
  // The copy's folder is synced again when the deletion is committed, which tells if that fails.
  RunKeepingUnsynced([&] { WriteDeletionCopy(selected, entries); }, {});
  windows().Get<Form3>().Remember(selected, library);
  windows().Show<Form3>();
  // The library is read afresh once the deletion is confirmed or dropped.
  windows().Unload<Form1>();
}

void Form1::Close() {
  windows().Frame().newer->SetTextColor(MenuIdleColor);
  windows().Unload<Form1>();
}

}  // namespace calvex
