#include "ui/library/form2.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

#include "store/store.h"
#include "ui/library/form1.h"
#include "ui/shell/guard.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/twips.h"
#include "ui/shell/windows.h"
#include "ui/wizard/tims.h"

namespace calvex {

namespace {

// The variable lines fill an 80-character field.
constexpr int kVariablesWidth = 80;

constexpr Look kHeadingLook{"Arial", 9.75, true, false, kNavy, kTransparent, kLeft, false};
constexpr Look kNameLook{"Arial", 9.75, true, false, kNavy, kWhite, kLeft, false};
constexpr Look kDescriptionLook{"Arial", 9.75, true, false, qRgb(0, 128, 0), kWhite, kLeft, false};
constexpr Look kEquationLook{"Arial", 9.75, true, false, qRgb(192, 0, 0), kWhite, kLeft, false};
constexpr Look kHintLook{"Arial", 12, false, false, kSlateBlue, kTransparent, kLeft, false};
constexpr Look kVariablesHeadingLook{"Arial", 9.75,         false, false,
                                     kNavy,   kTransparent, kLeft, false};
constexpr Look kVariablesLook{"Courier New",     12,     false, false,
                              qRgb(128, 0, 128), kWhite, kLeft, false};
constexpr Look kWhiteFrameLook{.back = kWhite, .border = true};
constexpr Look kClearFrameLook{.border = true};
constexpr Look kBarFrameLook{.back = kBarGrey, .border = true};
// The buttons on the bar are boxed like the bar itself.
constexpr Look kBarButtonLook{"Arial", 9.75, true, false, kWhite, kBarGrey, kCentre, true};

// Parents come before their children, and frames before what they surround. Text3 is built apart
// because it limits what is typed.
constexpr Control kForm2[] = {
    {"Picture2", Kind::Frame, 0, 0, 8295, 495, "", kBarFrameLook},
    {"cont1", Kind::LabelButton, 240, 120, 1095, 345, "Continue", kBarButtonLook, "Continue",
     "Picture2"},
    {"cont2", Kind::LabelButton, 0, 120, 1095, 345, "Continue", kBarButtonLook, "Continue",
     "Picture2", false},
    {"closeme", Kind::LabelButton, 7080, 100, 1095, 345, "Cancel", kBarButtonLook, "Cancel",
     "Picture2"},
    {"Picture1", Kind::Panel, 0, 480, 1455, 5415, "", {.back = kSlateBlue}},
    {"Label2", Kind::Frame, 1680, 600, 7215, 1695, "", kWhiteFrameLook},
    {"Label1", Kind::Label, 1920, 780, 2175, 375, "Equation Name:", kHeadingLook},
    {"Text1", Kind::Text, 4200, 720, 2175, 375, "", kNameLook},
    {"Label6", Kind::Label, 2280, 1320, 1335, 375, "Description:", kHeadingLook},
    {"Text6", Kind::Text, 4200, 1240, 3615, 375, "", kDescriptionLook},
    {"Label4", Kind::Label, 2520, 1800, 975, 375, "Equation:", kHeadingLook},
    {"Text2", Kind::Text, 4200, 1800, 4575, 375, "", kEquationLook},
    {"Label9", Kind::Frame, 1680, 2400, 2535, 2175, "", kClearFrameLook},
    {"Label7", Kind::Label, 1920, 3120, 2055, 735, "Review your entries and click Continue.",
     kHintLook},
    {"Label3", Kind::Frame, 4320, 2400, 4575, 2175, "", kWhiteFrameLook},
    {"Label5", Kind::Label, 4440, 2520, 975, 255, "Variables:", kVariablesHeadingLook},
    {"Image14", Kind::Picture, 8640, 5160, 285, 270, "help", {}, "Quick Help"},
};
constexpr Control kText3{"Text3", Kind::MultiText, 5520, 2520, 3255, 1935, "", kVariablesLook};

// Characters a text takes in the field: a line break is stored as CR LF and takes two.
int FieldLength(const QString& text) {
  return static_cast<int>(text.toUcs4().size() + text.count(QLatin1Char('\n')));
}

// The longest start of text that takes at most room characters in the field.
QString FitRoom(const QString& text, int room) {
  const QList<uint> characters = text.toUcs4();
  qsizetype kept = 0;
  for (int used = 0; kept < characters.size(); ++kept) {
    used += characters[kept] == '\n' ? 2 : 1;
    if (used > room) break;
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kept);
}

// A multi-line text box that, like a single-line one with a maximum length, limits what the user
// types, pastes or drops, but not what the program sets: the wizard may hand over longer lines,
// which the field then cuts when they are stored.
class LimitedTextEdit : public QPlainTextEdit {
 public:
  LimitedTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString typed = Typed(*event);
    if (!typed.isEmpty() && FieldLength(typed) > Room()) {
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    const QString fitted = FitRoom(event->commitString(), Room());
    if (fitted == event->commitString()) {
      QPlainTextEdit::inputMethodEvent(event);
      return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fitted, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (!source->hasText()) return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    QMimeData fitted;
    fitted.setText(FitRoom(text, Room()));
    QPlainTextEdit::insertFromMimeData(&fitted);
  }

 private:
  // The text a key press inserts, or nothing for keys that edit or move.
  static QString Typed(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return {};
    const QString text = event.text();
    for (QChar c : text) {
      if (!c.isPrint() && c != QLatin1Char('\t')) return {};
    }
    return text;
  }

  // What can still be typed; the selection is replaced by the typing, so its room counts.
  int Room() const {
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    return limit_ - FieldLength(toPlainText()) + FieldLength(selected);
  }

  int limit_;
};

QPlainTextEdit* BuildVariablesBox(QWidget* window, const Control& row) {
  auto* box = new LimitedTextEdit(kVariablesWidth, window);
  box->setObjectName(QString::fromLatin1(row.name));
  box->setGeometry(PxRect(row.left, row.top, row.width, row.height));
  box->setFrameShape(QFrame::NoFrame);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->document()->setDocumentMargin(0);
  ApplyLook(box, row.look);
  return box;
}

}  // namespace

Form2::Form2(Windows& windows) : CalvexWindow(windows, WindowKind::Child, "Form2") {
  BuildControls(this, kForm2);
  // At its width the hint takes three lines of Arial 12, a little more than its 735 twips; it
  // grows rather than cut "Continue." in half.
  auto* hint = Child<QLabel>(this, "Label7");
  hint->resize(hint->width(), std::max(hint->height(), hint->heightForWidth(hint->width())));
  Text3 = BuildVariablesBox(this, kText3);
  Picture2 = Child(this, "Picture2");
  cont1 = Child<LabelButton>(this, "cont1");
  cont2 = Child<LabelButton>(this, "cont2");
  closeme = Child<LabelButton>(this, "closeme");
  Text1 = Child<QLineEdit>(this, "Text1");
  Text6 = Child<QLineEdit>(this, "Text6");
  Text2 = Child<QLineEdit>(this, "Text2");
  Image14 = Child<PictureButton>(this, "Image14");

  connect(cont1, &LabelButton::clicked, this, [this] { SaveNewEntry(); });
  connect(cont2, &LabelButton::clicked, this, [this] { SaveEditedEntry(); });
  connect(closeme, &LabelButton::clicked, this, [this] {
    RunOrStop([this] {
      this->windows().Unload<tims>();
      this->windows().Unload<Form2>();
    });
  });
  connect(Image14, &LabelButton::clicked, this,
          [this] { RunOrStop([this] { this->windows().Show<Start>(); }); });
}

void Form2::SetEditing() {
  cont1->setVisible(false);
  cont2->setVisible(true);
  cont2->move(Px(560), cont2->y());
}

void Form2::Resized() { FollowFrameWidth(Picture2, closeme, 1800); }

Form1& Form2::ShowFieldsInLibrary() {
  Form1& library = windows().Get<Form1>();
  library.nLbl->setText(Text1->text());
  library.bormula->setText(Text2->text());
  library.ident1->setPlainText(Text3->toPlainText());
  library.desc->setText(Text6->text());
  return library;
}

void Form2::SetTitleInLibrary(Form1& library, int n) {
  Child<LabelButton>(&library, QStringLiteral("lbl%1").arg(n))->SetCaption(Text1->text());
}

EquationRecord Form2::Record() const {
  return MakeRecord(Text1->text(), Text2->text(), VariableLinesForStorage(Text3->toPlainText()),
                    Text6->text());
}

void Form2::SaveNewEntry() {
  RunSilently([this] {
    // Reading the number loads the library window when needed, whose load computes it afresh.
    const int n = windows().Get<Form1>().NextFree();
    Form1& library = ShowFieldsInLibrary();
    SetTitleInLibrary(library, n);
    library.box1->setText(QString::number(n + 1));
    WriteRecord(n, Record());
    library.Text2->setText(QString::number(library.NextFree() - 1));
    MDIForm1& frame = windows().Frame();
    frame.newer->SetTextColor(MenuActiveColor);
    frame.Label3->SetTextColor(MenuIdleColor);
    frame.lblSimple->SetTextColor(MenuIdleColor);
    windows().Unload<Form2>();
  });
}

void Form2::SaveEditedEntry() {
  RunSilently([this] {
    const int s = windows().Get<Form1>().SelectedEntry();
    Form1& library = ShowFieldsInLibrary();
    SetTitleInLibrary(library, s);
    WriteRecord(s, Record());
    windows().Unload<Form2>();
  });
}

}  // namespace calvex
