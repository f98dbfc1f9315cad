#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <cerrno>
#include <functional>

#include "store/file_io.h"
#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/test_support.h"
#include "ui/toolkit/twips.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/tims.h"

// Failures show texts as texts.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace calvex::test {
namespace {

const QByteArray kEmptyRecord(212, '\0');

// An entry as the fixtures use it; the empty title stands for the empty record of zero bytes.
QByteArray Entry(const QString& title) {
  if (title.isEmpty()) return kEmptyRecord;
  return RecordBytes(title, "(" + title + " + c)^2", "c = ", "about " + title);
}

QByteArray Library(const QStringList& titles) {
  QByteArray bytes;
  for (const QString& title : titles) bytes += Entry(title);
  return bytes;
}

const QStringList kFifteen = {"A", "B", "C", "D", "E", "F", "G", "H",
                              "I", "J", "K", "L", "M", "N", "O"};

QStringList Captions(const Form1& library) {
  QStringList captions;
  for (const LabelButton* title : library.lbl) captions << title->text();
  return captions;
}

// The fifteen captions: the titles given, then empty labels.
QStringList Padded(QStringList titles) {
  while (titles.size() < 15) titles << QString();
  return titles;
}

// Stores a new entry through the review window, as the wizard's hand-over leads to.
void StoreNewEntry(Windows& windows, const QString& title, const QString& equation) {
  Form2& review = windows.Show<Form2>();
  review.Text1->setText(title);
  review.Text2->setText(equation);
  Click(review.cont1);
}

bool ActionsEnabled(const Form1& library) {
  return library.Label3->isEnabled() && library.deleteme->isEnabled() && library.newer->isEnabled();
}

class LibraryTest : public WindowTest {
 protected:
  Form1& OpenLibrary(const QByteArray& bytes) {
    home_.WriteLibrary(bytes);
    return windows_->Show<Form1>();
  }

  // Fills the review window as the wizard hands an equation over.
  Form2& NewEntry(const QString& name, const QString& equation, const QString& variables,
                  const QString& description) {
    Form2& review = windows_->Show<Form2>();
    review.Text1->setText(name);
    review.Text2->setText(equation);
    review.Text3->setPlainText(variables);
    review.Text6->setText(description);
    return review;
  }

  void ExpectNoFailureShown() {
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(stops_.descriptions.empty());
  }
};

// The load lists the titles by record number; box1 is the first number without a title, 16 when
// all fifteen have one.
TEST_F(LibraryTest, LoadListsTheTitlesAndTheNextFreeNumber) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList captions;
    const char* box1;
  };
  const Case cases[] = {
      {"empty library", {}, Padded({}), "1"},
      {"three entries", Library({"A", "B", "C"}), Padded({"A", "B", "C"}), "4"},
      {"fifteen entries", Library(kFifteen), kFifteen, "16"},
      {"free slot left by a deletion", Library({"A", "B", ""}), Padded({"A", "B"}), "3"},
      {"blank title before an entry", Entry("A") + RecordBytes("   ", "1+1", "", "") + Entry("C"),
       Padded({"A", "", "C"}), "2"},
      {"short tail", Library({"A"}) + QByteArray(88, 'x'), Padded({"A"}), "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.WriteLibrary(c.bytes);
    Windows windows;
    Form1& library = windows.Show<Form1>();
    EXPECT_EQ(Captions(library), c.captions);
    EXPECT_EQ(library.box1->text(), c.box1);
    EXPECT_EQ(library.Text2->text(), "0");
    EXPECT_EQ(library.nLbl->text(), "");
    EXPECT_EQ(library.bormula->text(), "");
    EXPECT_FALSE(library.Label3->isEnabled() || library.deleteme->isEnabled() ||
                 library.newer->isEnabled());
    EXPECT_TRUE(library.closeme->isEnabled());
  }
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, TheWindowsKeepTheirLayout) {
  Form1& library = OpenLibrary(Library({"A"}));
  const int frame_width = windows_->Frame().width();
  EXPECT_EQ(Twips(frame_width), 9300);
  // The top bars run across the frame, their right-hand action kept near its end.
  EXPECT_EQ(library.Picture2->geometry(), QRect(0, 0, frame_width, Px(495)));
  EXPECT_EQ(library.closeme->geometry(), PxRect(9300 - 1700, 120, 735, 255));
  EXPECT_EQ(library.lbl[0]->geometry(), PxRect(240, 300, 1695, 255));
  EXPECT_EQ(library.lbl[5]->geometry(), PxRect(240, 1800, 1680, 255));
  EXPECT_EQ(library.lbl[14]->geometry(), PxRect(240, 4500, 1695, 255));
  EXPECT_EQ(library.lbl[14]->parentWidget(), library.Picture1);
  EXPECT_EQ(library.findChild<QWidget*>(Indexed("Line1", 1))->parentWidget(), &library);
  EXPECT_EQ(library.Label3->toolTip(), "Edit Equation");
  EXPECT_EQ(library.deleteme->toolTip(), "Delete Record");
  EXPECT_EQ(library.newer->toolTip(), "Calculate");
  EXPECT_EQ(library.bormula->toolTip(), "Copy and Paste");
  // The two numbers are for the windows, not for the user.
  EXPECT_FALSE(library.rect().intersects(library.Text2->geometry()));
  EXPECT_FALSE(library.rect().intersects(library.box1->geometry()));

  Form2& review = windows_->Show<Form2>();
  EXPECT_EQ(review.Picture2->width(), frame_width);
  EXPECT_EQ(review.closeme->geometry(), PxRect(9300 - 1800, 100, 1095, 345));
  EXPECT_TRUE(review.cont1->isVisible());
  EXPECT_FALSE(review.cont2->isVisible());
  EXPECT_EQ(review.Text3->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  Form3& confirm = windows_->Show<Form3>();
  EXPECT_EQ(confirm.size(), QSize(Px(4470), Px(2025)));
  EXPECT_TRUE(confirm.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(confirm.Picture2->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(confirm.Label1->toolTip(), "Delete record");
  EXPECT_EQ(confirm.Label2->toolTip(), "Cancel action");
}

// A caption that wraps shows all its lines: none is cut off at the bottom of its label.
TEST_F(LibraryTest, NoCaptionIsCutOff) {
  OpenLibrary({});
  const std::initializer_list<QWidget*> windows = {
      &windows_->Get<Form1>(), &windows_->Show<Form2>(), &windows_->Show<Form3>()};
  for (QWidget* window : windows) ExpectNoCaptionCut(*window);
}

// A selection reads the record afresh and shows its texts without the blanks around them, the
// variable lines as lines.
TEST_F(LibraryTest, SelectingATitleShowsItsRecord) {
  Form1& library = OpenLibrary(Library({"A", "B", "C"}));
  // Changed on disk after the load: the selection shows the record as it is now.
  home_.WriteLibrary(
      Entry("A") + RecordBytes("  Beta ", "  (a + c)^n1", "a = \r\nc = \r\nn1 = ", " about beta") +
      Entry("C"));
  Click(library.lbl[1]);
  EXPECT_EQ(library.Text2->text(), "2");
  EXPECT_EQ(library.lbl[1]->text(), "Beta");
  EXPECT_EQ(library.nLbl->text(), "Beta");
  EXPECT_EQ(library.bormula->text(), "(a + c)^n1");
  EXPECT_EQ(library.ident1->toPlainText(), "a = \nc = \nn1 =");
  EXPECT_EQ(library.ident1->document()->blockCount(), 3);
  EXPECT_EQ(library.desc->text(), "about beta");
  EXPECT_TRUE(ActionsEnabled(library));
  EXPECT_EQ(Captions(library), Padded({"A", "Beta", "C"}));
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, SelectingAFreeSlotShowsEmptyFields) {
  Form1& library = OpenLibrary(Library({"A", "B", "C"}));
  Click(library.lbl[1]);
  Click(library.lbl[8]);
  EXPECT_EQ(library.Text2->text(), "9");
  for (const QString& shown :
       {library.lbl[8]->text(), library.nLbl->text(), library.bormula->text(),
        library.ident1->toPlainText(), library.desc->text()}) {
    EXPECT_EQ(shown, "");
  }
  EXPECT_TRUE(ActionsEnabled(library));
  ExpectNoFailureShown();
}

// Without an equation there is nothing to compute or to edit.
TEST_F(LibraryTest, AnEmptyEquationIsNeitherComputedNorEdited) {
  struct Case {
    const char* name;
    int title;
    bool clear_by_hand;
  };
  const Case cases[] = {{"free slot", 9, false}, {"equation cleared by hand", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    home_.WriteLibrary(Library({"A", "B", "C"}));
    Windows windows;
    Form1& library = windows.Show<Form1>();
    Click(library.lbl[c.title - 1]);
    if (c.clear_by_hand) library.bormula->clear();
    Click(library.newer);
    EXPECT_FALSE(windows.IsLoaded<MessBox2>());
    Click(library.Label3);
    EXPECT_FALSE(windows.IsLoaded<Form2>());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first, "Choose an equation to edit");
    EXPECT_EQ(messages_.shown[0].second, "Kelvodanware");
  }
}

TEST_F(LibraryTest, ComputeOpensTheDialogOnceAndCloseTakesItAlong) {
  Form1& library = OpenLibrary(Library({"A"}));
  MDIForm1& frame = windows_->Frame();
  frame.newer->SetTextColor(MenuActiveColor);
  Click(library.lbl[0]);
  Click(library.newer);
  ASSERT_TRUE(windows_->IsLoaded<MessBox2>());
  MessBox2* dialog = &windows_->Get<MessBox2>();
  Click(library.newer);
  EXPECT_EQ(&windows_->Get<MessBox2>(), dialog);
  Click(library.closeme);
  EXPECT_FALSE(windows_->IsLoaded<Form1>());
  EXPECT_FALSE(windows_->IsLoaded<MessBox2>());
  EXPECT_EQ(frame.newer->TextColor(), MenuIdleColor);
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, TheHelpPicturesOpenTheirHelpWindows) {
  Form1& library = OpenLibrary({});
  Click(library.Image14);
  EXPECT_TRUE(windows_->IsLoaded<Help1>());
  Form2& review = windows_->Show<Form2>();
  Click(review.Image14);
  EXPECT_TRUE(windows_->IsLoaded<Start>());
}

// Edit copies what the library window shows, as it stands, into the review window; Continue there
// replaces the selected record and shows the name exactly as typed.
TEST_F(LibraryTest, EditThenContinueReplacesTheSelectedRecord) {
  const QByteArray before = Library({"A", "B", "C"});
  Form1& library = OpenLibrary(before);
  Click(library.lbl[1]);
  library.desc->setText("about B, by hand");
  Click(library.Label3);
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  Form2& review = windows_->Get<Form2>();
  EXPECT_TRUE(review.isVisible());
  EXPECT_FALSE(review.cont1->isVisible());
  EXPECT_TRUE(review.cont2->isVisible());
  EXPECT_EQ(review.cont2->x(), Px(560));
  EXPECT_EQ(review.Text1->text(), "B");
  EXPECT_EQ(review.Text2->text(), "(B + c)^2");
  EXPECT_EQ(review.Text3->toPlainText(), "c =");
  EXPECT_EQ(review.Text6->text(), "about B, by hand");

  review.Text1->setText("Bee  ");
  review.Text2->clear();
  QTest::keyClicks(review.Text2, "(x + y)*2");
  review.Text3->clear();
  QTest::keyClicks(review.Text3, "x = ");
  QTest::keyClick(review.Text3, Qt::Key_Return);
  QTest::keyClicks(review.Text3, "y = ");
  Click(review.cont2);

  EXPECT_EQ(home_.ReadFile("evate.txt"),
            Entry("A") + RecordBytes("Bee", "(x + y)*2", "x = \r\ny = ", "about B, by hand") +
                Entry("C"));
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  EXPECT_EQ(library.lbl[1]->text(), "Bee  ");
  EXPECT_EQ(library.nLbl->text(), "Bee  ");
  EXPECT_EQ(library.bormula->text(), "(x + y)*2");
  EXPECT_EQ(library.ident1->toPlainText(), "x = \ny = ");
  EXPECT_EQ(library.Text2->text(), "2");
  EXPECT_EQ(library.box1->text(), "4");
  for (LabelButton* label : {windows_->Frame().newer, windows_->Frame().Label3}) {
    EXPECT_EQ(label->TextColor(), MenuIdleColor);
  }
  ExpectNoFailureShown();
}

// An equation typed by hand into a free slot's fields can be edited in; the file grows with empty
// records up to the selected number.
TEST_F(LibraryTest, EditingAFreeSlotBeyondTheEndExtendsTheFile) {
  const QByteArray before = Library({"A", "B", "C"});
  Form1& library = OpenLibrary(before);
  Click(library.lbl[5]);
  QTest::keyClicks(library.bormula, "1+1");
  Click(library.Label3);
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  Form2& review = windows_->Get<Form2>();
  review.Text1->setText("F");
  Click(review.cont2);
  EXPECT_EQ(home_.ReadFile("evate.txt"),
            before + kEmptyRecord + kEmptyRecord + RecordBytes("F", "1+1", "", ""));
  EXPECT_EQ(library.lbl[5]->text(), "F");
  EXPECT_EQ(library.box1->text(), "4") << "the next free number is computed at the next load";
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, CancelStoresNothingAndClosesTheNamingDialog) {
  const QByteArray before = Library({"A", "B"});
  Form1& library = OpenLibrary(before);
  Click(library.lbl[0]);
  Click(library.Label3);
  Form2& review = windows_->Get<Form2>();
  windows_->Show<tims>();
  review.Text2->setText("1+1");
  Click(review.closeme);
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  EXPECT_FALSE(windows_->IsLoaded<tims>());
  EXPECT_TRUE(windows_->IsLoaded<Form1>());
  EXPECT_EQ(library.bormula->text(), "(A + c)^2");
  EXPECT_EQ(home_.ReadFile("evate.txt"), before);
}

// A new entry goes to the next free number, becomes the selected one, and the library window is
// left in front with "Library" marked as the active place.
TEST_F(LibraryTest, ANewEntryIsStoredAtTheNextFreeNumber) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool library_open;
    int n;
  };
  const Case cases[] = {
      {"three entries, library loaded by Continue", Library({"A", "B", "C"}), false, 4},
      {"three entries, library open behind", Library({"A", "B", "C"}), true, 4},
      {"free slot left by a deletion", Library({"A", "B", ""}), false, 3},
  };
  const QByteArray record = RecordBytes("Delta", "(a + b)/2", "a = \r\nb = ", "mean");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.WriteLibrary(c.bytes);
    Windows windows;
    if (c.library_open) windows.Show<Form1>();
    Form2& review = windows.Show<Form2>();
    review.Text1->setText("Delta");
    review.Text2->setText("(a + b)/2");
    review.Text3->setPlainText("a = \nb = ");
    review.Text6->setText("mean");
    Click(review.cont1);

    EXPECT_EQ(home_.ReadFile("evate.txt"), c.bytes.left((c.n - 1) * 212) + record);
    EXPECT_FALSE(windows.IsLoaded<Form2>());
    ASSERT_TRUE(windows.IsLoaded<Form1>());
    Form1& library = windows.Get<Form1>();
    EXPECT_TRUE(library.isVisible());
    EXPECT_EQ(library.lbl[c.n - 1]->text(), "Delta");
    EXPECT_EQ(library.nLbl->text(), "Delta");
    EXPECT_EQ(library.ident1->toPlainText(), "a = \nb = ");
    EXPECT_EQ(library.box1->text(), QString::number(c.n + 1));
    EXPECT_EQ(library.Text2->text(), QString::number(c.n));
    MDIForm1& frame = windows.Frame();
    EXPECT_EQ(frame.newer->TextColor(), MenuActiveColor);
    EXPECT_EQ(frame.Label3->TextColor(), MenuIdleColor);
    EXPECT_EQ(frame.lblSimple->TextColor(), MenuIdleColor);
  }
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, AFullLibraryRefusesANewEntryAndSaysSo) {
  const QByteArray full = Library(kFifteen);
  home_.WriteLibrary(full);
  Form2& review = NewEntry("P", "1+2", "", "one too many");
  Click(review.cont1);
  EXPECT_EQ(home_.ReadFile("evate.txt"), full);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first,
            "The equation was not added to the library.\nThe library already holds 15 equations, "
            "as many as it can. Delete an entry in the library first (this entry waits here "
            "meanwhile), then click Continue again.");
  EXPECT_EQ(messages_.shown[0].second, "Calvex");
  // The review window stays in front with everything typed; the library window is unchanged.
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  EXPECT_TRUE(review.isVisible());
  EXPECT_EQ(windows_->ClientArea().children().last(), &review);
  EXPECT_EQ(review.Text1->text(), "P");
  EXPECT_EQ(review.Text6->text(), "one too many");
  Form1& library = windows_->Get<Form1>();
  EXPECT_EQ(library.box1->text(), "16");
  EXPECT_EQ(library.Text2->text(), "0");
  EXPECT_EQ(library.nLbl->text(), "");
  EXPECT_EQ(Captions(library), kFifteen);
  EXPECT_EQ(windows_->Frame().newer->TextColor(), MenuIdleColor);
}

// A full library loses no entry: the review window waits, with everything typed, behind the library
// the user goes to by the strip's "Library"; once an entry is deleted there it comes back to the
// front, and Continue stores it in the freed room.
TEST_F(LibraryTest, AFullLibraryKeepsTheNewEntryAcrossAVisitToTheLibrary) {
  home_.WriteLibrary(Library(kFifteen));
  windows_->Frame().show();
  Form2& review = NewEntry("P", "1+2", "p = ", "one too many");
  Click(review.cont1);
  ASSERT_EQ(messages_.shown.size(), 1u);
  Click(windows_->Frame().newer);  // "Library"
  ProcessDeferred();
  ASSERT_TRUE(windows_->IsLoaded<Form2>()) << "the entry was thrown away";
  Form1& library = windows_->Get<Form1>();
  EXPECT_TRUE(library.isVisible());
  EXPECT_FALSE(review.isVisible());
  Click(library.lbl[2]);  // "C"
  Click(library.deleteme);
  ProcessDeferred();
  Click(windows_->Get<Form3>().Label1);
  ProcessDeferred();
  ASSERT_TRUE(windows_->IsLoaded<Form2>());
  EXPECT_TRUE(review.isVisible()) << "the waiting entry is not in front";
  EXPECT_EQ(review.Text1->text(), "P");
  EXPECT_EQ(review.Text6->text(), "one too many");
  Click(review.cont1);
  ProcessDeferred();
  EXPECT_FALSE(windows_->IsLoaded<Form2>());
  QStringList titles = kFifteen;
  titles.removeAt(2);
  EXPECT_EQ(Captions(windows_->Get<Form1>()), titles + QStringList{"P"});
  EXPECT_EQ(home_.ReadFile("evate.txt").right(212),
            RecordBytes("P", "1+2", "p = ", "one too many"));
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(stops_.descriptions.empty());
}

// A save that fails (here a full disk) stores nothing, changes no window, and says so; the review
// window stays open in front with everything typed, so Continue can be tried again.
TEST_F(LibraryTest, AFailedSaveChangesNothingAndSaysSo) {
  struct Case {
    const char* name;
    bool edit;
    QString told;
  };
  const Case cases[] = {
      {"new entry", false, "The equation was not added to the library."},
      {"edited entry", true, "The changes were not stored."},
  };
  const QByteArray before = Library({"A", "B"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    Windows windows;
    home_.WriteLibrary(before);
    Form1& library = windows.Show<Form1>();
    Click(library.lbl[1]);
    if (c.edit) Click(library.Label3);
    Form2& review = windows.Show<Form2>();
    review.Text1->setText("Changed");
    review.Text6->setText("new words");
    const FileCalls system = ActiveFileCalls();
    ActiveFileCalls().write = [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    Click(c.edit ? review.cont2 : review.cont1);
    ActiveFileCalls() = system;

    EXPECT_EQ(home_.ReadFile("evate.txt"), before);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(messages_.shown[0].first.startsWith(c.told + "\n"))
        << messages_.shown[0].first.toStdString();
    EXPECT_GT(messages_.shown[0].first.size(), c.told.size() + 1) << "the cause is told too";
    ASSERT_TRUE(windows.IsLoaded<Form2>());
    EXPECT_EQ(windows.ClientArea().children().last(), &review);
    EXPECT_EQ(review.Text1->text(), "Changed");
    EXPECT_EQ(Captions(library), Padded({"A", "B"}));
    EXPECT_EQ(library.nLbl->text(), "B");
    EXPECT_EQ(library.desc->text(), "about B");
    EXPECT_EQ(library.box1->text(), "3");
    // Once the disk has room again, the same Continue stores it.
    Click(c.edit ? review.cont2 : review.cont1);
    EXPECT_EQ(messages_.shown.size(), 1u);
    EXPECT_FALSE(windows.IsLoaded<Form2>());
    EXPECT_EQ(Captions(library),
              Padded(c.edit ? QStringList{"A", "Changed"} : QStringList{"A", "B", "Changed"}));
  }
  EXPECT_TRUE(stops_.descriptions.empty());
}

// A change that is in place but whose folder could not be synced is no failure: the windows show
// it stored (or deleted) and the user is told it may not survive a power loss, with the cause.
TEST_F(LibraryTest, AChangeInPlaceThatMayNotSurviveAPowerLossIsToldSo) {
  struct Case {
    const char* name;
    std::function<void(Windows&)> change;
    QString told;
    QByteArray after;
    QStringList titles;
  };
  const Case cases[] = {
      {"new entry",
       [](Windows& w) { StoreNewEntry(w, "New", "1+1"); },
       "The equation was added to the library",
       Library({"A", "B"}) + RecordBytes("New", "1+1", "", ""),
       {"A", "B", "New"}},
      {"edited entry",
       [](Windows& w) {
         Form1& library = w.Get<Form1>();
         Click(library.lbl[1]);
         Click(library.Label3);
         w.Get<Form2>().Text6->setText("edited");
         Click(w.Get<Form2>().cont2);
       },
       "The changes were stored",
       Entry("A") + RecordBytes("B", "(B + c)^2", "c = ", "edited"),
       {"A", "B"}},
      {"deletion",
       [](Windows& w) {
         Form1& library = w.Get<Form1>();
         Click(library.lbl[0]);
         Click(library.deleteme);
         ProcessDeferred();
         Click(w.Get<Form3>().Label1);
       },
       "The entry was deleted",
       Entry("B") + kEmptyRecord,
       {"B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    home_.WriteLibrary(Library({"A", "B"}));
    Windows windows;
    windows.Show<Form1>();
    const FileCalls system = ActiveFileCalls();
    ActiveFileCalls().fsync = [](int fd) {
      struct stat status {};
      if (::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode)) return ::fsync(fd);
      errno = EIO;
      return -1;
    };
    c.change(windows);
    ActiveFileCalls() = system;
    ProcessDeferred();
    EXPECT_EQ(home_.ReadFile("evate.txt"), c.after);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first,
              c.told +
                  ", but this may not survive a power loss: the system could not confirm that it "
                  "reached the disk.\nCannot sync the folder of \"" +
                  home_.Folder() + "/evate.txt\": Input/output error");
    EXPECT_FALSE(windows.IsLoaded<Form2>());
    ASSERT_TRUE(windows.IsLoaded<Form1>());
    EXPECT_EQ(Captions(windows.Get<Form1>()), Padded(c.titles));
    ProcessDeferred();
  }
  EXPECT_TRUE(stops_.descriptions.empty());
}

// Nothing is stored unless it can be stored as the user sees it: a name is needed, every character
// must have a Windows-1252 byte, and each field must fit its width in the record.
TEST_F(LibraryTest, TextsThatCannotBeStoredAsShownAreRefused) {
  struct Case {
    const char* name;
    QString title, equation, variables, description;
    QString told;
  };
  const QString again = "\nShorten the text, then click Continue again.";
  const Case cases[] = {
      {"no name", "", "1+1", "", "", "Give the equation a name, then click Continue again."},
      {"a name of blanks", "   ", "1+1", "", "",
       "Give the equation a name, then click Continue again."},
      {"characters Windows-1252 has not", "Ω area", "r→2", "r = ", "π r² → Ω 😀",
       "The library cannot store these characters: Ω → π 😀\nReplace them, then click Continue "
       "again."},
      {"a long name", QString(51, 'n'), "1+1", "", "",
       "The name is longer than the 50 characters the library keeps." + again},
      {"a long equation", "E", QString(51, '1'), "", "",
       "The equation is longer than the 50 characters the library keeps." + again},
      {"long variable lines", "V", "a", QString(39, 'a') + "\n" + QString(40, 'b'), "",
       "The variable lines are longer than the 80 characters the library keeps." + again},
      {"a long description", "D", "1", "", QString(31, 'd'),
       "The description is longer than the 30 characters the library keeps." + again},
  };
  const QByteArray before = Library({"A"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    home_.WriteLibrary(before);
    Form2& review = NewEntry(c.title, c.equation, c.variables, c.description);
    Click(review.cont1);
    EXPECT_EQ(home_.ReadFile("evate.txt"), before);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].first, c.told);
    ASSERT_TRUE(windows_->IsLoaded<Form2>());
    EXPECT_EQ(review.Text1->text(), c.title);
    windows_->Unload<Form2>();
    ProcessDeferred();
  }
  // Exactly 50 characters and 80 with a line break counted twice are stored.
  Form2& review = NewEntry(QString(50, 'n'), "1", QString(39, 'a') + "\n" + QString(39, 'b'), "");
  Click(review.cont1);
  EXPECT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(home_.ReadFile("evate.txt").size(), 2 * 212);
}

// Editing one field writes the others back byte for byte: a no-break space stays one, a lone CR
// or LF stays as it was. A changed field keeps its no-break spaces too.
TEST_F(LibraryTest, EditingKeepsTheBytesOfTheFieldsLeftAlone) {
  const QString variables = QStringLiteral("r\u00a0= \rh = \nk =\u00a0");
  const QByteArray stored = RecordBytes("Cone\u00a0volume", "r*r*h", variables, "about a cone");
  struct Case {
    const char* name;
    std::function<void(Form2&)> change;
    QByteArray after;
  };
  const Case cases[] = {
      {"the description", [](Form2& r) { r.Text6->setText("changed"); },
       RecordBytes("Cone\u00a0volume", "r*r*h", variables, "changed")},
      {"the variable lines",
       [](Form2& r) {
         r.Text3->moveCursor(QTextCursor::End);
         QTest::keyClicks(r.Text3, "1");
       },
       RecordBytes("Cone\u00a0volume", "r*r*h", "r\u00a0= \r\nh = \r\nk =\u00a01", "about a cone")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.WriteLibrary(stored);
    Windows windows;
    Form1& library = windows.Show<Form1>();
    Click(library.lbl[0]);
    Click(library.Label3);
    Form2& review = windows.Get<Form2>();
    c.change(review);
    Click(review.cont2);
    EXPECT_FALSE(windows.IsLoaded<Form2>());
    EXPECT_EQ(home_.ReadFile("evate.txt").toHex(' '), c.after.toHex(' '));
  }
  ExpectNoFailureShown();
}

// A long name or equation put into a box shows its start, with the whole text as tool tip; a
// short one keeps the box's own tool tip.
TEST_F(LibraryTest, ALongEquationShowsItsStart) {
  const QString formula = QStringLiteral("(W+M)*").repeated(8) + "WM";
  home_.WriteLibrary(RecordBytes("Long one", formula, "a = ", "d") + Entry("B"));
  Form1& library = windows_->Show<Form1>();
  Click(library.lbl[0]);
  EXPECT_EQ(library.bormula->text(), formula);
  EXPECT_EQ(library.bormula->cursorPosition(), 0);
  EXPECT_EQ(library.bormula->toolTip(), formula);
  Click(library.Label3);
  Form2& review = windows_->Get<Form2>();
  EXPECT_EQ(review.Text2->cursorPosition(), 0);
  EXPECT_EQ(review.Text2->toolTip(), formula);
  windows_->Unload<Form2>();
  Click(library.lbl[1]);
  EXPECT_EQ(library.bormula->toolTip(), "Copy and Paste");
}

// The bar's Continue and Cancel are white bold captions without a box of their own.
TEST_F(LibraryTest, TheReviewBarButtonsHaveNoBox) {
  Form2& review = windows_->Show<Form2>();
  for (LabelButton* button : {review.cont1, review.cont2, review.closeme}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(button->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(button->findChildren<QWidget*>().isEmpty());
    EXPECT_FALSE(button->autoFillBackground());
    EXPECT_TRUE(button->font().bold());
  }
}

// The review window counts a line break as the two characters it is stored as, so that what can
// be typed fits the 80-character field; what the program sets is not cut.
TEST_F(LibraryTest, TheVariableLinesTakeAtMostEightyTypedCharacters) {
  struct Case {
    const char* name;
    QString before;
    std::function<void(QPlainTextEdit*)> input;
    QString after;
  };
  const QString x78(78, 'x');
  const Case cases[] = {
      {"typing stops at 80", "",
       [](QPlainTextEdit* box) { QTest::keyClicks(box, QString(90, 'a')); }, QString(80, 'a')},
      {"a line break takes two", x78 + "y",
       [](QPlainTextEdit* box) {
         box->moveCursor(QTextCursor::End);
         QTest::keyClick(box, Qt::Key_Return);
         QTest::keyClicks(box, "z");
       },
       x78 + "yz"},
      {"a selection makes room", QString(80, 'x'),
       [](QPlainTextEdit* box) {
         box->selectAll();
         QTest::keyClicks(box, "a = ");
       },
       "a = "},
      {"a paste is cut to fit", QString(70, 'x'),
       [](QPlainTextEdit* box) {
         QApplication::clipboard()->setText("a = \r\nb = \r\nc = ");
         box->moveCursor(QTextCursor::End);
         box->paste();
       },
       QString(70, 'x') + "a = \nb = "},
      {"the program may set more", "",
       [](QPlainTextEdit* box) { box->setPlainText(QString(100, 'p')); }, QString(100, 'p')},
  };
  Form2& review = windows_->Show<Form2>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    review.Text3->setPlainText(c.before);
    review.Text3->setFocus();
    c.input(review.Text3);
    EXPECT_EQ(review.Text3->toPlainText(), c.after);
  }
}

struct DeletionCase {
  const char* name;
  QByteArray bytes;
  int selected;
  QByteArray after;
  QStringList captions;
  const char* box1;
};

// The remaining entries close up over the deleted one; the file never grows.
TEST_F(LibraryTest, ConfirmingADeletionReplacesTheLibrary) {
  QStringList fourteen = kFifteen;
  fourteen.removeLast();
  const DeletionCase cases[] = {
      {"second of three", Library({"A", "B", "C"}), 2, Library({"A", "C", ""}), Padded({"A", "C"}),
       "3"},
      {"first of two before a free slot", Library({"A", "B", ""}), 1, Library({"B", ""}),
       Padded({"B"}), "2"},
      {"free slot beyond the entries", Library({"A", "B", ""}), 9, Library({"A", "B"}),
       Padded({"A", "B"}), "3"},
      {"last of fifteen", Library(kFifteen), 15, Library(fourteen) + kEmptyRecord, Padded(fourteen),
       "15"},
  };
  for (const DeletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    home_.WriteLibrary(c.bytes);
    Windows windows;
    Form1& library = windows.Show<Form1>();
    windows.Show<MessBox2>();
    Click(library.lbl[c.selected - 1]);
    Click(library.deleteme);
    EXPECT_TRUE(home_.Exists("evate2.txt"));
    EXPECT_EQ(home_.ReadFile("evate.txt"), c.bytes) << "nothing changes before the answer";
    EXPECT_FALSE(windows.IsLoaded<Form1>());
    EXPECT_FALSE(windows.IsLoaded<MessBox2>());
    ASSERT_TRUE(windows.IsLoaded<Form3>());
    Form3& confirm = windows.Get<Form3>();
    EXPECT_TRUE(confirm.isVisible());
    ProcessDeferred();

    Click(confirm.Label1);
    EXPECT_EQ(home_.ReadFile("evate.txt"), c.after);
    EXPECT_FALSE(home_.Exists("evate2.txt"));
    EXPECT_FALSE(windows.IsLoaded<Form3>());
    ASSERT_TRUE(windows.IsLoaded<Form1>());
    Form1& reloaded = windows.Get<Form1>();
    EXPECT_EQ(Captions(reloaded), c.captions);
    EXPECT_EQ(reloaded.box1->text(), c.box1);
    EXPECT_EQ(reloaded.Text2->text(), "0");
    ProcessDeferred();
  }
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, CancellingADeletionKeepsTheLibraryAndTheCopy) {
  const QByteArray before = Library({"A", "B", "C"});
  Form1& library = OpenLibrary(before);
  Click(library.lbl[1]);
  Click(library.deleteme);
  ProcessDeferred();
  Click(windows_->Get<Form3>().Label2);
  EXPECT_EQ(home_.ReadFile("evate.txt"), before);
  EXPECT_EQ(home_.ReadFile("evate2.txt"), Library({"A", "C", ""}));
  EXPECT_FALSE(windows_->IsLoaded<Form3>());
  ASSERT_TRUE(windows_->IsLoaded<Form1>());
  EXPECT_EQ(Captions(windows_->Get<Form1>()), Padded({"A", "B", "C"}));
  ExpectNoFailureShown();
}

TEST_F(LibraryTest, AFailedDeletionSaysSoAndKeepsTheSelection) {
  const QByteArray before = Library({"A", "B", "C"});
  Form1& library = OpenLibrary(before);
  // A folder in the copy's place cannot be replaced by a file.
  ASSERT_TRUE(QDir().mkpath(home_.Folder() + "/evate2.txt/inside"));
  Click(library.lbl[1]);
  Click(library.deleteme);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(messages_.shown[0].first.startsWith("The entry was not deleted.\n"))
      << messages_.shown[0].first.toStdString();
  EXPECT_TRUE(stops_.descriptions.empty());
  EXPECT_TRUE(windows_->IsLoaded<Form1>());
  EXPECT_FALSE(windows_->IsLoaded<Form3>());
  EXPECT_EQ(library.Text2->text(), "2");
  EXPECT_EQ(home_.ReadFile("evate.txt"), before);
}

// Edits entry k in the library window, giving it the description "edited".
void EditDescription(Windows& w, int k) {
  Form1& library = w.Show<Form1>();
  Click(library.lbl[k - 1]);
  Click(library.Label3);
  w.Get<Form2>().Text6->setText("edited");
  Click(w.Get<Form2>().cont2);
}

// The confirmation does not block: an entry stored or edited while it waits is kept, and the
// entry the user chose is the one deleted.
TEST_F(LibraryTest, ChangesMadeWhileADeletionWaitsSurviveIt) {
  struct Case {
    const char* name;
    std::function<void(Windows&)> meanwhile;
    QByteArray after;
    QStringList titles;  // what the library window lists afterwards: the file's titles
  };
  const Case cases[] = {
      {"a new entry",
       [](Windows& w) { StoreNewEntry(w, "Added meanwhile", "12 * 11"); },
       Entry("A") + Entry("C") + RecordBytes("Added meanwhile", "12 * 11", "", "") + kEmptyRecord,
       {"A", "C", "Added meanwhile"}},
      {"an edit of another entry",
       [](Windows& w) { EditDescription(w, 3); },
       Entry("A") + RecordBytes("C", "(C + c)^2", "c = ", "edited") + kEmptyRecord,
       {"A", "C"}},
      {"an edit of the chosen entry",
       [](Windows& w) { EditDescription(w, 2); },
       Entry("A") + Entry("C") + kEmptyRecord,
       {"A", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home_.WriteLibrary(Library({"A", "B", "C"}));
    Windows windows;
    Form1& library = windows.Show<Form1>();
    Click(library.lbl[1]);
    Click(library.deleteme);
    ProcessDeferred();
    ASSERT_TRUE(windows.IsLoaded<Form3>());
    c.meanwhile(windows);
    ProcessDeferred();
    Click(windows.Get<Form3>().Label1);
    EXPECT_EQ(home_.ReadFile("evate.txt"), c.after);
    EXPECT_FALSE(home_.Exists("evate2.txt"));
    ProcessDeferred();
    // The open library window is read afresh from the file, whichever window was open meanwhile.
    ASSERT_TRUE(windows.IsLoaded<Form1>());
    EXPECT_EQ(Captions(windows.Get<Form1>()), Padded(c.titles));
    EXPECT_EQ(windows.Get<Form1>().box1->text(), QString::number(c.titles.size() + 1));
  }
  ExpectNoFailureShown();
}

// The load, the selection and the confirmation have no recovery: the program stops with the
// failure's description.
TEST_F(LibraryTest, FailuresInLoadSelectionAndConfirmationStopTheProgram) {
  const QString library_path = home_.Folder() + "/evate.txt";
  auto library_is_a_folder = [&] {
    QFile::remove(library_path);
    QDir().mkpath(library_path + "/inside");
  };
  struct Case {
    const char* name;
    std::function<void(Windows&)> act;
  };
  const Case cases[] = {
      {"load",
       [&](Windows& w) {
         library_is_a_folder();
         w.Show<Form1>();
       }},
      {"selection",
       [&](Windows& w) {
         Form1& library = w.Show<Form1>();
         library_is_a_folder();
         Click(library.lbl[0]);
       }},
      {"confirmation",
       [&](Windows& w) {
         Form1& library = w.Show<Form1>();
         Click(library.lbl[0]);
         Click(library.deleteme);
         QFile::remove(home_.Folder() + "/evate2.txt");
         Click(w.Get<Form3>().Label1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(library_path).removeRecursively();
    home_.WriteLibrary(Library({"A", "B"}));
    stops_.descriptions.clear();
    Windows windows;
    c.act(windows);
    ASSERT_EQ(stops_.descriptions.size(), 1u);
    EXPECT_FALSE(stops_.descriptions[0].isEmpty());
    ProcessDeferred();
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// The hand invites a click only where one does something.
TEST_F(LibraryTest, TheHandShowsOnTitledLabelsAndEnabledActions) {
  Form1& library = OpenLibrary(Library({"A", "B", "C"}));
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(ShowsHand(library.lbl[k - 1]), k <= 3) << "lbl" << k;
  for (LabelButton* action : {library.Label3, library.deleteme, library.newer}) {
    EXPECT_FALSE(ShowsHand(action)) << action->objectName().toStdString();
  }
  EXPECT_TRUE(ShowsHand(library.closeme));
  EXPECT_TRUE(ShowsHand(library.Image14));
  Click(library.lbl[5]);
  EXPECT_FALSE(ShowsHand(library.lbl[5])) << "a selected free slot stays without a title";
  for (LabelButton* action : {library.Label3, library.deleteme, library.newer}) {
    EXPECT_TRUE(ShowsHand(action)) << action->objectName().toStdString();
  }

  Form2& review = windows_->Show<Form2>();
  for (LabelButton* action :
       std::initializer_list<LabelButton*>{review.cont1, review.closeme, review.Image14}) {
    EXPECT_TRUE(ShowsHand(action)) << action->objectName().toStdString();
  }
  review.SetEditing();
  EXPECT_TRUE(ShowsHand(review.cont2));

  Form3& confirm = windows_->Show<Form3>();
  EXPECT_TRUE(ShowsHand(confirm.Label1));
  EXPECT_TRUE(ShowsHand(confirm.Label2));
}

}  // namespace
}  // namespace calvex::test
