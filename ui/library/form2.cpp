#include "ui/library/form2.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <stdexcept>

#include "store/store.h"
#include "ui/library/form1.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/twips.h"
#include "ui/wizard/step.h"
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

// Parents come before their children, and frames before what they surround. Text3 is built apart
// because it limits what is typed.
constexpr Control kForm2[] = {
    {"Picture2", Kind::Frame, 0, 0, 8295, 495, "", kBarFrameLook},
    {"cont1", Kind::LabelButton, 240, 120, 1095, 345, "Continue", kBarLook, "Continue", "Picture2"},
    {"cont2", Kind::LabelButton, 0, 120, 1095, 345, "Continue", kBarLook, "Continue", "Picture2",
     false},
    {"closeme", Kind::LabelButton, 7080, 100, 1095, 345, "Cancel", kBarLook, "Cancel", "Picture2"},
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
  box->setTabChangesFocus(true);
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
  for (QLineEdit* box : {Text1, Text6, Text2}) ShowStartOfLongText(box);
  Text1->setAccessibleName(QStringLiteral("Equation Name"));
  Text6->setAccessibleName(QStringLiteral("Description"));
  Text2->setAccessibleName(QStringLiteral("Equation"));
  Text3->setAccessibleName(QStringLiteral("Variables"));
  setAccessibleName(QStringLiteral("Add to Library"));
  // Enter in a one-line box stores the entry, as "Continue" does; the variable lines take their
  // own line breaks.
  OnEnter([this] {
    for (LabelButton* go : {cont1, cont2}) {
      if (go->isVisible()) go->Click();
    }
  });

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
  setAccessibleName(QStringLiteral("Edit Equation"));
  cont1->setVisible(false);
  cont2->setVisible(true);
  cont2->move(Px(560), cont2->y());
}

void Form2::showEvent(QShowEvent* event) {
  CalvexWindow::showEvent(event);
  // Typing goes to the name first, whether the entry is new or edited, after what it holds.
  Text1->setFocus();
  Text1->end(false);
}

void Form2::Resized() { FollowFrameWidth(Picture2, closeme, 1800); }

Form1& Form2::ShowFieldsInLibrary() {
  Form1& library = windows().Get<Form1>();
  library.nLbl->setText(Text1->text());
  library.bormula->setText(Text2->text());
  library.ident1->setPlainText(BoxLines(*Text3));
  library.desc->setText(Text6->text());
  return library;
}

void Form2::SetTitleInLibrary(Form1& library, int n) {
  Child<LabelButton>(&library, QStringLiteral("lbl%1").arg(n))->SetCaption(Text1->text());
}

void Form2::KeepStored(const EquationRecord& stored) { stored_ = stored; }

EquationRecord Form2::Record() const {
  EquationRecord record = MakeRecord(Text1->text(), Text2->text(),
                                     VariableLinesForStorage(BoxLines(*Text3)), Text6->text());
  if (!stored_) return record;
  // A field the user left as it was goes back byte for byte: reading it into a box and out again
  // would turn its no-break spaces into blanks and its lone CR or LF into CR LF.
  if (Text1->text() == FieldText(stored_->Title)) record.Title = stored_->Title;
  if (Text2->text() == FieldText(stored_->Formula)) record.Formula = stored_->Formula;
  if (BoxLines(*Text3) == VariableLinesAsShown(FieldText(stored_->Variables))) {
    record.Variables = stored_->Variables;
  }
  if (Text6->text() == FieldText(stored_->Description)) record.Description = stored_->Description;
  return record;
}

QString Form2::StorageRefusal(const EquationRecord& record) const {
  // Only what the user typed can fail these; a field kept byte for byte is stored as it was.
  const auto kept = [&](auto field) { return stored_ && record.*field == (*stored_).*field; };
  if (!IsEntry(record))
    return QStringLiteral("Give the equation a name, then click Continue again.");
  struct Field {
    const char* what;  // the field, with its verb
    QString text;
    std::size_t width;
    bool kept;
  };
  const Field fields[] = {
      {"name is", Text1->text(), record.Title.size(), kept(&EquationRecord::Title)},
      {"equation is", Text2->text(), record.Formula.size(), kept(&EquationRecord::Formula)},
      {"variable lines are", VariableLinesForStorage(BoxLines(*Text3)), record.Variables.size(),
       kept(&EquationRecord::Variables)},
      {"description is", Text6->text(), record.Description.size(),
       kept(&EquationRecord::Description)},
  };
  QString unstorable;
  for (const Field& field : fields) {
    if (!field.kept) unstorable += UnstorableCharacters(field.text);
  }
  unstorable = UnstorableCharacters(unstorable);
  if (!unstorable.isEmpty()) {
    QStringList shown;
    // Whole characters, also those beyond the first 65,536 that take two UTF-16 units.
    for (const char32_t c : unstorable.toUcs4()) shown << QString::fromUcs4(&c, 1);
    return QStringLiteral(
               "The library cannot store these characters: %1\n"
               "Replace them, then click Continue again.")
        .arg(shown.join(QLatin1Char(' ')));
  }
  for (const Field& field : fields) {
    if (field.kept || static_cast<std::size_t>(field.text.size()) <= field.width) continue;
    // A line break of the variable lines is stored as CR LF and counts two.
    return QStringLiteral(
               "The %1 longer than the %2 characters the library keeps.\n"
               "Shorten the text, then click Continue again.")
        .arg(QLatin1String(field.what))
        .arg(field.width);
  }
  return {};
}

bool Form2::Storable(const EquationRecord& record) {
  const QString refusal = StorageRefusal(record);
  if (refusal.isEmpty()) return true;
  ShowMessage(refusal, QStringLiteral("Calvex"));
  return false;
}

void Form2::SaveNewEntry() {
  const EquationRecord record = Record();
  if (!Storable(record)) return;
  // Reading the number loads the library window when needed, whose load computes it afresh; the
  // window is only changed once the entry is on disk, and on any failure this window comes back
  // to the front with everything typed.
  int n = 0;
  QString unsynced;
  const bool stored = RunOrTell(
      [&] {
        n = windows().Get<Form1>().NextFree();
        if (n > LibraryCapacity) {
          throw std::runtime_error(
              "The library already holds 15 equations, as many as it can. Delete an entry in the "
              "library first (this entry waits here meanwhile), then click Continue again.");
        }
        unsynced = RunKeepingUnsynced([&] { WriteRecord(n, record); },
                                      QStringLiteral("The equation was added to the library"));
      },
      QStringLiteral("The equation was not added to the library."));
  if (!stored) {
    windows().Show<Form2>();
    return;
  }
  RunSilently([this, n] {
    Form1& library = ShowFieldsInLibrary();
    SetTitleInLibrary(library, n);
    library.box1->setText(QString::number(n + 1));
    library.Text2->setText(QString::number(library.NextFree() - 1));
    MDIForm1& frame = windows().Frame();
    frame.newer->SetTextColor(MenuActiveColor);
    frame.Label3->SetTextColor(MenuIdleColor);
    frame.lblSimple->SetTextColor(MenuIdleColor);
    // The wizard that built the entry waited behind this window; its work is stored now.
    windows().Unload<Step>();
    windows().Unload<Form2>();
  });
  TellUnsynced(unsynced);
}

void Form2::SaveEditedEntry() {
  const EquationRecord record = Record();
  if (!Storable(record)) return;
  int s = 0;
  // Without a selected entry there is no title label to show the name; nothing is stored.
  if (!RunSilently([&] { s = windows().Get<Form1>().SelectedEntry(); }) || s < 1 ||
      s > LibraryCapacity) {
    return;
  }
  QString unsynced;
  const bool stored = RunOrTell(
      [&] {
        unsynced = RunKeepingUnsynced([&] { WriteRecord(s, record); },
                                      QStringLiteral("The changes were stored"));
      },
      QStringLiteral("The changes were not stored."));
  if (!stored) {
    windows().Show<Form2>();
    return;
  }
  RunSilently([this, s] {
    Form1& library = ShowFieldsInLibrary();
    SetTitleInLibrary(library, s);
    windows().Unload<Form2>();
  });
  TellUnsynced(unsynced);
}

}  // namespace calvex
