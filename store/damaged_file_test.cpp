// A damaged library (cut short, too long, random bytes, fields without their zero bytes) reads
// without a fault and shows what it holds; changing it never leaves it holding less than before,
// apart from the entry the user deleted.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "store/fault_test_support.h"
#include "store/history.h"
#include "store/remembered.h"
#include "store/store.h"
#include "store/undo_journal.h"

namespace calvex::fault_test {
namespace {

QByteArray RandomBytes(int size, unsigned seed = 20240611) {
  std::mt19937 random(seed);  // fixed, so that a failure can be looked at again
  std::uniform_int_distribution<int> byte(0, 255);
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

// Records filled to their last byte with one letter each: no field ends in a zero byte.
QByteArray RecordsWithoutZeroBytes(int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes += QByteArray(kRecordSize, static_cast<char>('a' + i));
  return bytes;
}

QByteArray WithZeroInTitle() {
  QByteArray record = Entries({"A"});
  record[2] = '\0';  // "A" then a blank, then the zero byte
  record[3] = 'Z';
  return record + Entries({"B"});
}

QByteArray Sixteen() {
  return Entries({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"});
}

// The bytes of a field that its text shows: up to the first zero byte, blanks at both ends gone.
QByteArray HeldBytes(std::span<const char> field) {
  const QByteArray bytes(field.data(), field.size());
  const QByteArray held = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
  qsizetype first = 0;
  qsizetype last = held.size();
  while (first < last && held[first] == ' ') ++first;
  while (last > first && held[last - 1] == ' ') --last;
  return held.mid(first, last - first);
}

struct Damaged {
  const char* name;
  QByteArray file;
  std::vector<QString> titles;  // what the fifteen title labels show; empty: not listed here
};

std::vector<Damaged> DamagedFiles() {
  return {
      {"no bytes", {}, {}},
      {"211 bytes: one record cut short", Entries({"A"}).left(211), {}},
      {"sixteen records",
       Sixteen(),
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}},
      {"records without zero bytes",
       RecordsWithoutZeroBytes(3),
       {QString(50, 'a'), QString(50, 'b'), QString(50, 'c')}},
      {"only zero bytes", QByteArray(3 * kRecordSize, '\0'), {"", "", ""}},
      {"a zero byte inside a title", WithZeroInTitle(), {"A", "B"}},
      {"random bytes", RandomBytes(5 * kRecordSize + 50), {}},
      {"random bytes, seventeen records", RandomBytes(17 * kRecordSize + 3), {}},
  };
}

class DamagedFileTest : public DataHomeTest {};

TEST_F(DamagedFileTest, ReadsWithoutAFaultAndShowsWhatItHolds) {
  for (const Damaged& d : DamagedFiles()) {
    SCOPED_TRACE(d.name);
    PutFile(LibraryFile(), d.file);
    const std::vector<EquationRecord> records = ReadAllRecords();
    const qsizetype whole = d.file.size() / kRecordSize;
    ASSERT_EQ(static_cast<qsizetype>(records.size()), std::min<qsizetype>(whole, LibraryCapacity));
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "record " << i + 1);
      EXPECT_EQ(RecordBytes(records[i]), d.file.mid(i * kRecordSize, kRecordSize));
      if (!d.titles.empty()) {
        EXPECT_EQ(FieldText(records[i].Title), d.titles[i]);
      }
      // Every byte a field holds is shown: one character each, whatever its value.
      for (const std::span<const char> field :
           {std::span<const char>(records[i].Title), std::span<const char>(records[i].Formula),
            std::span<const char>(records[i].Variables),
            std::span<const char>(records[i].Description)}) {
        EXPECT_EQ(FieldText(field).size(), HeldBytes(field).size());
      }
    }
    EXPECT_EQ(FileBytes(LibraryFile()), d.file);  // reading changes nothing
  }
}

// A new entry goes to the next free record, or, in a full library, replaces the fifteenth as an
// edit does; every other byte the file held stays where it was, a short tail moving behind.
TEST_F(DamagedFileTest, WritingARecordKeepsEverythingElse) {
  const QByteArray written = Entries({"New"});
  for (const Damaged& d : DamagedFiles()) {
    SCOPED_TRACE(d.name);
    PutFile(LibraryFile(), d.file);
    const int n = std::min(NextFreeEntry(ReadAllRecords()), LibraryCapacity);
    WriteRecord(n, Entry("New"));

    const qsizetype whole = d.file.size() / kRecordSize * kRecordSize;
    const qsizetype offset = qsizetype{n - 1} * kRecordSize;
    QByteArray expected = d.file;
    if (offset < whole) {
      expected.replace(offset, kRecordSize, written);
    } else {
      expected =
          d.file.left(whole) + QByteArray(offset - whole, '\0') + written + d.file.mid(whole);
    }
    const std::optional<QByteArray> after = FileBytes(LibraryFile());
    ASSERT_TRUE(after);
    EXPECT_GE(after->size(), d.file.size());
    EXPECT_EQ(*after, expected);
    EXPECT_EQ(ReadAllRecords().at(n - 1), Entry("New"));
  }
}

// Deleting the first entry keeps every other entry, in order, and every byte the windows never
// show (records past the fifteenth, a short tail).
TEST_F(DamagedFileTest, DeletingAnEntryKeepsTheOthers) {
  for (const Damaged& d : DamagedFiles()) {
    SCOPED_TRACE(d.name);
    PutFile(LibraryFile(), d.file);
    const std::vector<EquationRecord> before = ReadAllRecords();
    const auto first = std::find_if(before.begin(), before.end(), IsEntry);
    if (first == before.end()) continue;
    const int selected = static_cast<int>(first - before.begin()) + 1;
    const auto entries = std::count_if(before.begin(), before.end(), IsEntry);

    WriteDeletionCopy(selected, static_cast<int>(entries));
    CommitDeletion();

    const auto texts = [](const EquationRecord& record) { return RecordBytes(record).left(210); };
    std::vector<QByteArray> kept;
    for (const EquationRecord& record : before) {
      if (IsEntry(record) && &record != &*first) kept.push_back(texts(record));
    }
    std::vector<QByteArray> left;
    for (const EquationRecord& record : ReadAllRecords()) {
      if (IsEntry(record)) left.push_back(texts(record));
    }
    EXPECT_EQ(left, kept);
    const std::optional<QByteArray> after = FileBytes(LibraryFile());
    ASSERT_TRUE(after);
    const qsizetype shown = qsizetype{LibraryCapacity} * kRecordSize;
    if (d.file.size() >= shown + kRecordSize) {
      EXPECT_EQ(after->size(), d.file.size());
      EXPECT_EQ(after->mid(shown), d.file.mid(shown));
    } else {
      EXPECT_TRUE(after->endsWith(d.file.mid(d.file.size() / kRecordSize * kRecordSize)));
    }
  }
}

// Calvex's own files beside the library (the undo journal, the remembered values) and its
// history, damaged in any way: each is refused with a StoreError that says so, never read in part,
// never replaced, and the library is still read and changed as before.
TEST_F(DamagedFileTest, OwnFilesDamagedAreRefusedAndLeftAndTheLibraryWorks) {
  struct File {
    const char* name;
    QString path;
    const char* header;
    std::function<void()> read;
    std::function<void()> write;
  };
  const File kFiles[] = {
      {"undo journal", JournalFile(), "Calvex undo journal 1\n",
       [] { StepUndoJournal(UndoDirection::kUndo, [](const QString&) { return true; }); },
       [] { StepUndoJournal(UndoDirection::kRedo, [](const QString&) { return true; }); }},
      {"remembered values", RememberedFile(), "Calvex remembered values 1\n",
       [] { RememberedValues("A", "(A + c)^2"); },
       [] {
         RememberValues("A", "(A + c)^2", {{"c", "1"}});
       }},
      {"history", HistoryFile(), "Calvex history 1\n", [] { ReadHistory(); },
       [] { AddToHistory(NowComputed(HistoryKind::kWizard, "", "1+1", "2")); }},
  };
  for (const File& f : kFiles) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << f.name << ", seed " << seed);
      // Random bytes alone, and after the right first line.
      const QByteArray damaged =
          (seed % 2 ? QByteArray(f.header) : QByteArray()) + RandomBytes(50 * seed, seed);
      PutFile(f.path, damaged);
      PutFile(LibraryFile(), Entries({"A"}));
      for (const auto& use : {f.read, f.write}) {
        try {
          use();
          ADD_FAILURE() << "a damaged file was used";
        } catch (const StoreError& error) {
          EXPECT_EQ(error.Number(), kBadFileFormat);
          EXPECT_TRUE(error.Description().contains("is damaged (line "))
              << error.Description().toStdString();
        }
      }
      EXPECT_EQ(FileBytes(f.path), damaged);
      const std::optional<QString> note = WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B"));
      EXPECT_EQ(note.has_value(), f.path == JournalFile());
      EXPECT_EQ(FileBytes(LibraryFile()), Entries({"A", "B"}));
      QFile::remove(f.path);
      QFile::remove(JournalFile());
    }
  }
}

}  // namespace
}  // namespace calvex::fault_test
