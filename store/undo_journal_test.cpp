#include "store/undo_journal.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <functional>
#include <optional>
#include <vector>

#include "store/fault_test_support.h"
#include "store/file_io.h"
#include "store/store.h"

namespace calvex::fault_test {
namespace {

// Answers the question of a step that would overwrite a later change; records what was asked.
struct Answer {
  bool yes = false;
  std::vector<QString> asked;
  std::function<bool(const QString&)> Confirm() {
    return [this](const QString& question) {
      asked.push_back(question);
      return yes;
    };
  }
};

UndoOutcome Step(UndoDirection direction, Answer* answer = nullptr) {
  Answer never;
  UndoOutcome outcome = StepUndoJournal(direction, (answer ? answer : &never)->Confirm());
  EXPECT_TRUE(never.asked.empty()) << never.asked.front().toStdString();
  return outcome;
}
UndoOutcome Undo(Answer* answer = nullptr) { return Step(UndoDirection::kUndo, answer); }
UndoOutcome Redo(Answer* answer = nullptr) { return Step(UndoDirection::kRedo, answer); }

void Delete(int selected, int entries) {
  WriteDeletionCopy(selected, entries);
  EXPECT_EQ(CommitDeletionUndoably(selected), std::nullopt);
}

class UndoJournalTest : public DataHomeTest {};

// The journal's format, as its header describes it: one line per change, its check sum last.
TEST_F(UndoJournalTest, WritesTheDocumentedFormat) {
  const UndoJournal journal{
      {{ChangeKind::kNew, 1, QDateTime::fromString("2026-01-31T17:05:09Z", Qt::ISODate), "", "A"}},
      {{ChangeKind::kDelete, 2, QDateTime::fromString("2026-01-31T17:06:00Z", Qt::ISODate), "AB",
        "A"}}};
  const QByteArray bytes =
      "Calvex undo journal 1\n"
      "U\t2026-01-31T17:05:09Z\tnew\t1\t\tQQ==\t"
      "08d1adb9e316667dfcf4506fbd669f4bbbde54a7ad2ed76c72e8a419b707d548\n"
      "R\t2026-01-31T17:06:00Z\tdelete\t2\tQUI=\tQQ==\t"
      "8663682fc2a571d469b6a495b1c4c1355f5dbc658850a75c12e432a77375978b\n";
  EXPECT_EQ(JournalBytes(journal), bytes);
  EXPECT_EQ(ParseJournal(bytes, "journal"), journal);
}

// Each kind of change is undone and redone byte for byte, and the user is told which entry.
TEST_F(UndoJournalTest, UndoesAndRedoesEachKindOfChangeByteForByte) {
  struct Case {
    const char* name;
    QByteArray library;
    std::function<void()> change;
    const char* undone;
    std::optional<int> undone_entry;
    const char* redone;
    std::optional<int> redone_entry;
  };
  const QByteArray tail(88, 'T');
  const Case kCases[] = {
      {"a new entry", Entries({"A", "B"}) + tail,
       [] { WriteRecordUndoably(ChangeKind::kNew, 3, Entry("Circle area")); },
       "Removed 'Circle area'", std::nullopt, "Added 'Circle area' again", 3},
      {"a new entry in a new library",
       {},
       [] { WriteRecordUndoably(ChangeKind::kNew, 1, Entry("Circle area")); },
       "Removed 'Circle area'",
       std::nullopt,
       "Added 'Circle area' again",
       1},
      {"an edit", Entries({"A", "Circle area", "C"}),
       [] { WriteRecordUndoably(ChangeKind::kEdit, 2, Entry("Disc area")); },
       "Restored 'Circle area' as it was before the edit", 2, "Edited 'Disc area' again", 2},
      {"a deletion", Entries({"A", "Circle area", "C"}) + tail, [] { Delete(2, 3); },
       "Restored 'Circle area'", 2, "Deleted 'Circle area' again", std::nullopt},
      {"the deletion of the last entry of a library ending in a free slot",
       Entries({"A", "Circle area"}) + QByteArray(kRecordSize, '\0'), [] { Delete(2, 2); },
       "Restored 'Circle area'", 2, "Deleted 'Circle area' again", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QFile::remove(JournalFile());
    QFile::remove(LibraryFile());
    if (!c.library.isNull()) PutFile(LibraryFile(), c.library);
    c.change();
    const std::optional<QByteArray> changed = FileBytes(LibraryFile());
    ASSERT_TRUE(changed);

    const UndoOutcome undone = Undo();
    EXPECT_TRUE(undone.done);
    EXPECT_EQ(undone.message, c.undone);
    EXPECT_EQ(undone.entry, c.undone_entry);
    EXPECT_EQ(FileBytes(LibraryFile()), c.library.isNull() ? QByteArray("") : c.library);

    const UndoOutcome redone = Redo();
    EXPECT_TRUE(redone.done);
    EXPECT_EQ(redone.message, c.redone);
    EXPECT_EQ(redone.entry, c.redone_entry);
    EXPECT_EQ(FileBytes(LibraryFile()), changed);
    // And back once more: the redone change is undone as the first time.
    EXPECT_EQ(Undo().message, c.undone);
    EXPECT_EQ(FileBytes(LibraryFile()), c.library.isNull() ? QByteArray("") : c.library);
  }
}

// The journal outlives the program: read afresh by every step, it keeps the newest kUndoDepth
// changes (at least the last 15), and a new change drops what could be redone.
TEST_F(UndoJournalTest, KeepsTheNewestChangesAndDropsTheRedoOnANewChange) {
  static_assert(kUndoDepth >= 15);
  PutFile(LibraryFile(), Entries({"A"}));
  std::vector<QByteArray> versions{*FileBytes(LibraryFile())};
  for (int i = 0; i < kUndoDepth + 3; ++i) {
    WriteRecordUndoably(ChangeKind::kEdit, 1, Entry(qPrintable(QString("V%1").arg(i))));
    versions.push_back(*FileBytes(LibraryFile()));
  }
  EXPECT_EQ(ReadUndoJournal().undo.size(), static_cast<std::size_t>(kUndoDepth));
  for (int i = 0; i < kUndoDepth; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Undo().done);
    EXPECT_EQ(FileBytes(LibraryFile()), versions[versions.size() - 2 - i]);
  }
  const UndoOutcome none = Undo();
  EXPECT_FALSE(none.done);
  EXPECT_EQ(none.message, "There is no change of the library to undo.");

  ASSERT_TRUE(Redo().done);
  ASSERT_TRUE(Redo().done);
  EXPECT_EQ(ReadUndoJournal().redo.size(), static_cast<std::size_t>(kUndoDepth - 2));
  WriteRecordUndoably(ChangeKind::kNew, 2, Entry("New"));
  EXPECT_TRUE(ReadUndoJournal().redo.empty());
  const UndoOutcome nothing_to_redo = Redo();
  EXPECT_FALSE(nothing_to_redo.done);
  EXPECT_EQ(nothing_to_redo.message, "There is no undone change of the library to redo.");
}

// A change made to the library outside the journal (a backup copied back, a save the journal
// could not note) survives an undo where the undo does not touch it; where it would be
// overwritten, the user is asked first, and a redo gives it back byte for byte.
TEST_F(UndoJournalTest, AsksBeforeOverwritingALaterChange) {
  const QByteArray library = Entries({"A", "Circle area", "C"});
  PutFile(LibraryFile(), library);
  Delete(2, 3);  // A, C, free slot

  // Elsewhere: entry 1 changed since.
  WriteRecord(1, Entry("Z"));
  UndoOutcome undone = Undo();
  EXPECT_EQ(undone.message, "Restored 'Circle area'");
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"Z", "Circle area", "C"}));
  ASSERT_TRUE(Redo().done);
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"Z", "C"}) + QByteArray(kRecordSize, '\0'));

  // In the same place: entry 2, which the deletion filled with C, changed since.
  WriteRecord(2, Entry("Square"));
  const QByteArray later = *FileBytes(LibraryFile());
  Answer no;
  undone = Undo(&no);
  EXPECT_FALSE(undone.done);
  EXPECT_EQ(undone.message, "Nothing was undone.");
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0],
            "Undoing the deletion of 'Circle area' would overwrite a later change of 'Square'. "
            "Undo it anyway?");
  EXPECT_EQ(FileBytes(LibraryFile()), later);

  Answer yes;
  yes.yes = true;
  undone = Undo(&yes);
  EXPECT_TRUE(undone.done);
  EXPECT_EQ(yes.asked.size(), 1u);
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"Z", "Circle area", "C"}));
  ASSERT_TRUE(Redo().done);
  EXPECT_EQ(FileBytes(LibraryFile()), later);
}

// A change noted but never made (the program killed between the journal and the library) is
// found not made: the undo goes on to the change before it, and the change can be redone.
TEST_F(UndoJournalTest, AChangeThatNeverReachedTheLibraryCanBeRedone) {
  PutFile(LibraryFile(), Entries({"A"}));
  WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B"));
  const QByteArray with_b = *FileBytes(LibraryFile());
  UndoJournal journal = ReadUndoJournal();
  journal.undo.push_back({ChangeKind::kNew, 3, QDateTime::currentDateTimeUtc(), with_b,
                          with_b + RecordBytes(Entry("C"))});
  PutFile(JournalFile(), JournalBytes(journal));

  EXPECT_EQ(Undo().message, "Removed 'B'");
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A"}));
  EXPECT_EQ(Redo().message, "Added 'B' again");
  EXPECT_EQ(Redo().message, "Added 'C' again");
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A", "B", "C"}));
}

// A damaged journal is refused with what is wrong where, and left as it is; the library is still
// changed and the user told that the change cannot be undone.
TEST_F(UndoJournalTest, RefusesADamagedJournalAndStillStoresTheLibrary) {
  const QByteArray good = JournalBytes(
      {{{ChangeKind::kNew, 1, QDateTime::fromString("2026-01-31T17:05:09Z", Qt::ISODate), "", "A"}},
       {}});
  const QByteArray line = good.mid(good.indexOf('\n') + 1);
  const auto with_check = [](const QByteArray& fields) {
    return fields + '\t' + QCryptographicHash::hash(fields, QCryptographicHash::Sha256).toHex() +
           '\n';
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* wrong;
  };
  const Case kCases[] = {
      {"another header", "Calvex undo journal 2\n" + line, "line 1: not \"Calvex undo journal 1\""},
      {"cut short", good.chopped(1), "line 2: it does not end its line"},
      {"a changed byte", QByteArray(good).replace("QQ==", "Qg=="),
       "line 2: its check sum does not match"},
      {"a field missing", "Calvex undo journal 1\nU\tnew\t1\n", "line 2: 3 fields instead of 7"},
      {"not UTF-8", "Calvex undo journal 1\n\xff\n", "line 2: not UTF-8 text"},
      {"no kind",
       "Calvex undo journal 1\n" + with_check("U\t2026-01-31T17:05:09Z\tmove\t1\t\tQQ=="),
       "line 2: \"move\" is no kind of change"},
      {"entry 16",
       "Calvex undo journal 1\n" + with_check("U\t2026-01-31T17:05:09Z\tnew\t16\t\tQQ=="),
       "line 2: \"16\" is no entry number"},
      {"no Base64",
       "Calvex undo journal 1\n" + with_check("U\t2026-01-31T17:05:09Z\tnew\t1\t\tQ!=="),
       "line 2: a library that is not Base64"},
      {"no time", "Calvex undo journal 1\n" + with_check("U\tyesterday\tnew\t1\t\tQQ=="),
       "line 2: \"yesterday\" is no time"},
      {"undo after redo",
       "Calvex undo journal 1\n" + with_check("R\t2026-01-31T17:05:09Z\tnew\t1\t\tQQ==") + line,
       "line 3: a change to undo after one to redo"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PutFile(LibraryFile(), Entries({"A"}));
    PutFile(JournalFile(), c.bytes);
    const QString description =
        QString(
            "The undo journal \"%1\" is damaged (%2). Calvex leaves it as it is; move it "
            "away, and the changes from then on can be undone.")
            .arg(JournalFile(), c.wrong);
    ExpectStoreError([] { Undo(); }, kBadFileFormat, "Store", description);
    EXPECT_EQ(WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B")), description);
    EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A", "B"}));
    EXPECT_EQ(FileBytes(JournalFile()), c.bytes);
  }
}

// A library that cannot be replaced keeps the journal as it was: no change is noted that was not
// made. The journal is the user's alone whatever mode it had.
TEST_F(UndoJournalTest, AFailedSaveNotesNothingAndTheJournalStaysPrivate) {
  PutFile(LibraryFile(), Entries({"A"}));
  WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B"));
  const QByteArray journal = *FileBytes(JournalFile());
  ASSERT_EQ(::chmod(QFile::encodeName(JournalFile()).constData(), 0644), 0);

  static FileCalls real;
  real = ActiveFileCalls();
  ActiveFileCalls().rename = [](const char* from, const char* to) {
    if (QByteArray(to).endsWith("/evate.txt")) {
      errno = EIO;
      return -1;
    }
    return real.rename(from, to);
  };
  EXPECT_THROW(WriteRecordUndoably(ChangeKind::kNew, 3, Entry("C")), StoreError);
  ActiveFileCalls() = real;
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A", "B"}));
  EXPECT_EQ(FileBytes(JournalFile()), journal);
  EXPECT_EQ(ModeOf(JournalFile()), 0600u);

  ASSERT_TRUE(Undo().done);
  EXPECT_EQ(ModeOf(JournalFile()), 0600u);
}

// A folder that cannot be synced after a rename leaves the change in place: it is told as such,
// not as a failure, and the journal holds it, so that it can be undone; an undo in place is
// done, and says so too.
TEST_F(UndoJournalTest, AChangeInPlaceWhoseFolderWasNotSyncedCanBeUndone) {
  PutFile(LibraryFile(), Entries({"A"}));
  static FileCalls real;
  real = ActiveFileCalls();
  ActiveFileCalls().fsync = [](int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode)) return real.fsync(fd);
    errno = EIO;
    return -1;
  };
  const QString unsynced =
      "Cannot sync the folder of \"" + LibraryFile() + "\": Input/output error";
  ExpectStoreError([] { WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B")); }, kFileAccessError,
                   "Store", unsynced);
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A", "B"}));
  const UndoOutcome undone = Undo();
  ActiveFileCalls() = real;
  EXPECT_TRUE(undone.done);
  EXPECT_EQ(undone.message, "Removed 'B'");
  EXPECT_EQ(undone.unsynced, unsynced);
  EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A"}));
  EXPECT_EQ(Redo().message, "Added 'B' again");
}

}  // namespace
}  // namespace calvex::fault_test
