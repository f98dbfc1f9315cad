// A save killed at any moment leaves the old file or the new one, byte for byte, never a mix: the
// store writes a hidden temporary file, syncs it and renames it over the old one. These tests kill
// a child process in the middle of saves, first at each system call of one save in turn, then at
// random moments of a loop of saves, and look at what is left.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "store/fault_test_support.h"
#include "store/file_io.h"
#include "store/history.h"
#include "store/remembered.h"
#include "store/store.h"
#include "store/undo_journal.h"

namespace calvex::fault_test {
namespace {

// The step of a save at which the child kills itself: the n-th call through the store's file
// calls, just before it or just after it returns.
struct KillPoint {
  int call = 0;
  bool after = false;
};

FileCalls real_calls;
KillPoint kill_point;
int calls_made = 0;
int report_fd = -1;

// Tells the parent which call comes next, then dies there if this is the chosen step.
template <typename Call>
auto Step(const char* name, Call call) {
  const bool here = ++calls_made == kill_point.call;
  Report(report_fd, QByteArray(name) + "\n");
  if (here && !kill_point.after) ::raise(SIGKILL);
  const auto result = call();
  if (here && kill_point.after) ::raise(SIGKILL);
  return result;
}

int StepMakeTemp(char* name) {
  return Step("make_temp", [&] { return real_calls.make_temp(name); });
}
ssize_t StepWrite(int fd, const void* data, size_t size) {
  return Step("write", [&] { return real_calls.write(fd, data, size); });
}
int StepFsync(int fd) {
  return Step("fsync", [&] { return real_calls.fsync(fd); });
}
int StepClose(int fd) {
  return Step("close", [&] { return real_calls.close(fd); });
}
int StepRename(const char* from, const char* to) {
  return Step("rename", [&] { return real_calls.rename(from, to); });
}

// The files hidden from the listing the program uses: a temporary file left by a killed save
// must never show up there as a file of the program's.
QStringList VisibleFiles(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

// What start-up removes must be all that a killed save leaves.
void ExpectStartUpRemovesTheLeftovers(const QString& folder) {
  RemoveLeftoverTemporaries();
  for (const QString& name : AllNames(folder)) {
    EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
  }
}

class CrashTest : public DataHomeTest {};

// One save, killed before and after each of its system calls in turn: up to the end of the
// rename the file is the old one, from then on the new one.
TEST_F(CrashTest, KilledAtEachStepOfASaveLeavesTheOldOrTheNewFile) {
  struct Case {
    const char* name;
    QByteArray library;
    std::optional<QByteArray> copy;  // the deletion copy before the save
    std::function<void()> save;
    bool replaces_copy;  // the save replaces the copy, else the library
    QByteArray saved;    // the replaced file once the save is done
  };
  const QByteArray tail(88, 'T');
  const Case kCases[] = {
      {"WriteRecord", Entries({"A", "B", "C"}) + tail, std::nullopt,
       [] { WriteRecord(2, Entry("X")); }, false, Entries({"A", "X", "C"}) + tail},
      {"WriteRecord of a new last record", Entries({"A"}), std::nullopt,
       [] { WriteRecord(2, Entry("X")); }, false, Entries({"A", "X"})},
      {"WriteDeletionCopy over an old copy", Entries({"A", "B", "C"}), Entries({"Q"}),
       [] { WriteDeletionCopy(1, 3); }, true, Entries({"B", "C"}) + QByteArray(kRecordSize, '\0')},
      {"CommitDeletion", Entries({"A", "B", "C"}), Entries({"B", "C"}), [] { CommitDeletion(); },
       false, Entries({"B", "C"})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString target = c.replaces_copy ? CopyFile() : LibraryFile();
    const std::optional<QByteArray> old_target = c.replaces_copy ? c.copy : c.library;
    bool save_completed = false;
    for (int call = 1; !save_completed; ++call) {
      for (const bool after : {false, true}) {
        SCOPED_TRACE(testing::Message() << "call " << call << (after ? " returned" : " begun"));
        PutFile(LibraryFile(), c.library);
        QFile::remove(CopyFile());
        if (c.copy) PutFile(CopyFile(), *c.copy);

        const ChildEnd end = RunChild([&](int fd) {
          real_calls = ActiveFileCalls();
          kill_point = {call, after};
          report_fd = fd;
          ActiveFileCalls() = {StepMakeTemp, StepWrite, StepFsync, StepClose, StepRename};
          c.save();
        });
        const QList<QByteArray> steps = end.report.split('\n').mid(0, end.report.count('\n'));
        if (end.ExitedCleanly()) {
          // The save made fewer calls than this: every step has been killed once.
          save_completed = true;
          EXPECT_EQ(FileBytes(target), c.saved);
          break;
        }
        ASSERT_TRUE(end.Killed()) << "child status " << end.status;
        ASSERT_EQ(steps.size(), call);
        const qsizetype rename = steps.indexOf("rename");
        const bool renamed = rename >= 0 && (rename + 1 < call || after);
        EXPECT_EQ(FileBytes(target), renamed ? std::optional(c.saved) : old_target);
        if (!c.replaces_copy) {
          // A committed deletion takes the copy's name with it; until then the copy stays.
          EXPECT_EQ(FileBytes(CopyFile()).has_value(), c.copy.has_value() && !renamed);
        } else {
          EXPECT_EQ(FileBytes(LibraryFile()), c.library);
        }
        EXPECT_NO_THROW(ReadAllRecords());
        EXPECT_TRUE(VisibleFiles(Folder()).contains("evate.txt"));
        for (const QString& name : VisibleFiles(Folder())) {
          EXPECT_TRUE(name == "evate.txt" || name == "evate2.txt") << name.toStdString();
        }
        ExpectStartUpRemovesTheLeftovers(Folder());
      }
    }
  }
}

// Runs operation in a child killed before and after each of its system calls in turn, then once
// to its end; after each run, check looks at what is left, told whether the child finished.
void ForEachKillPoint(const std::function<void()>& set_up, const std::function<void()>& operation,
                      const std::function<void(bool finished)>& check) {
  for (int call = 1;; ++call) {
    for (const bool after : {false, true}) {
      SCOPED_TRACE(testing::Message() << "call " << call << (after ? " returned" : " begun"));
      set_up();
      const ChildEnd end = RunChild([&](int fd) {
        real_calls = ActiveFileCalls();
        kill_point = {call, after};
        report_fd = fd;
        ActiveFileCalls() = {StepMakeTemp, StepWrite, StepFsync, StepClose, StepRename};
        operation();
      });
      if (end.ExitedCleanly()) {
        check(true);
        return;
      }
      ASSERT_TRUE(end.Killed()) << "child status " << end.status;
      check(false);
    }
  }
}

// An undoable change writes two files, the journal and then the library; an undo or a redo the
// library and then the journal. Killed at any step, each file is whole, old or new, and undoing
// everything the journal holds still leads back to the library it started from, without a
// question: a change noted but not made, or made but not yet moved in the journal, is found on
// the side the library shows.
TEST_F(CrashTest, KilledAtEachStepOfAnUndoableChangeOrUndoLeavesAJournalThatLeadsBack) {
  const QDateTime time = QDateTime::fromString("2026-01-31T17:05:09Z", Qt::ISODate);
  const QByteArray a = Entries({"A"});
  const QByteArray ab = Entries({"A", "B"});
  struct Case {
    const char* name;
    QByteArray library;
    std::optional<QByteArray> copy;
    UndoJournal journal;
    std::function<void()> operation;
    QByteArray origin;  // the library before every change the journal holds
    QByteArray done;    // the library once the operation is done
  };
  const Case kCases[] = {
      {"a new entry",
       a,
       std::nullopt,
       {{{ChangeKind::kNew, 1, time, "", a}}, {}},
       [] { WriteRecordUndoably(ChangeKind::kNew, 2, Entry("B")); },
       "",
       ab},
      {"an edit",
       ab,
       std::nullopt,
       {{{ChangeKind::kNew, 2, time, a, ab}}, {}},
       [] { WriteRecordUndoably(ChangeKind::kEdit, 1, Entry("X")); },
       a,
       Entries({"X", "B"})},
      {"a deletion",
       ab,
       Entries({"B"}) + QByteArray(kRecordSize, '\0'),
       {{{ChangeKind::kNew, 2, time, a, ab}}, {}},
       [] { CommitDeletionUndoably(1); },
       a,
       Entries({"B"}) + QByteArray(kRecordSize, '\0')},
      {"an undo",
       ab,
       std::nullopt,
       {{{ChangeKind::kNew, 1, time, "", a}, {ChangeKind::kNew, 2, time, a, ab}}, {}},
       [] { StepUndoJournal(UndoDirection::kUndo, [](const QString&) { return false; }); },
       "",
       a},
      {"a redo",
       a,
       std::nullopt,
       {{}, {{ChangeKind::kNew, 2, time, a, ab}}},
       [] { StepUndoJournal(UndoDirection::kRedo, [](const QString&) { return false; }); },
       a,
       ab},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ForEachKillPoint(
        [&] {
          PutFile(LibraryFile(), c.library);
          QFile::remove(CopyFile());
          if (c.copy) PutFile(CopyFile(), *c.copy);
          PutFile(JournalFile(), JournalBytes(c.journal));
        },
        [&] { c.operation(); },
        [&](bool finished) {
          const std::optional<QByteArray> library = FileBytes(LibraryFile());
          EXPECT_TRUE(library == c.library || library == c.done) << "a torn library";
          if (finished) {
            EXPECT_EQ(library, c.done);
          }
          EXPECT_NO_THROW(ReadUndoJournal());
          ExpectStartUpRemovesTheLeftovers(Folder());
          std::vector<QString> asked;
          for (int undone = 0; undone < 5; ++undone) {
            const UndoOutcome outcome =
                StepUndoJournal(UndoDirection::kUndo, [&](const QString& question) {
                  asked.push_back(question);
                  return false;
                });
            if (!outcome.done) break;
          }
          EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
          EXPECT_EQ(FileBytes(LibraryFile()), c.origin);
        });
  }
}

// The history and the remembered values, killed at each step of a change: the file is whole, old
// or new, and reads.
TEST_F(CrashTest, KilledAtEachStepOfKeepingAResultOrAValueLeavesAWholeFile) {
  const HistoryRow row =
      NowComputed(HistoryKind::kCompute, "Circle area", "3.1416 * 2 ^ 2", "12.5664");
  const QByteArray history = "Calvex history 1\n2026-01-31T18:05:09Z\twizard\t\t1+1\t2\n";
  const QByteArray remembered = "Calvex remembered values 1\nCone\tr * h\tr\t2\n";
  struct Case {
    const char* name;
    QString file;
    QByteArray old_bytes;
    std::function<void()> operation;
    std::function<bool()> reads_new;  // whether the file as read holds the change
  };
  const Case kCases[] = {
      {"a result kept", HistoryFile(), history, [&] { AddToHistory(row); },
       [] { return ReadHistory().size() == 2; }},
      {"the history cleared", HistoryFile(), history, [] { ClearHistory(); },
       [] { return ReadHistory().empty(); }},
      {"values remembered", RememberedFile(), remembered,
       [] {
         RememberValues("Cone", "r * h", {{"r", "5"}});
       },
       [] {
         return RememberedValues("Cone", "r * h") == std::vector<RememberedValue>{{"r", "5"}};
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ForEachKillPoint([&] { PutFile(c.file, c.old_bytes); }, [&] { c.operation(); },
                     [&](bool finished) {
                       bool changed = false;
                       ASSERT_NO_THROW(changed = c.reads_new());
                       if (finished) {
                         EXPECT_TRUE(changed);
                       } else if (!changed) {
                         EXPECT_EQ(FileBytes(c.file), c.old_bytes);
                       }
                       for (const QString& name : AllNames(QFileInfo(c.file).path())) {
                         EXPECT_TRUE(!name.startsWith('.') || name.contains(".calvex-save-"))
                             << name.toStdString();
                       }
                     });
  }
  // A killed change's temporary file goes with the next change of the history.
  AddToHistory(row);
  EXPECT_EQ(AllNames(StateHome() + "/calvex"), QStringList{"history.tsv"});
}

// A child saves two versions of record 2 in turn, as fast as it can, and is killed at a random
// moment; again and again. After each kill the library is one version or the other, whole.
TEST_F(CrashTest, KilledAtRandomMomentsWhileSavingLeavesAWholeLibrary) {
  constexpr int kKills = 200;
  const QByteArray tail(100, 'T');
  const QByteArray first = Entries({"A", "B", "C"}) + tail;
  const QByteArray second = Entries({"A", "X", "C"}) + tail;
  PutFile(LibraryFile(), first);

  std::random_device seed_source;
  const unsigned seed = seed_source();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 5000);
  int changes_seen = 0;
  QByteArray last = first;
  for (int kill = 0; kill < kKills; ++kill) {
    const ChildEnd end = RunChild(
        [](int fd) {
          Report(fd, "ready");
          for (;;) {
            WriteRecord(2, Entry("X"));
            WriteRecord(2, Entry("B"));
          }
        },
        [&](pid_t child, int fd) {
          char ready[5];
          ASSERT_EQ(::read(fd, ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
          std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
          ::kill(child, SIGKILL);
        });
    ASSERT_TRUE(end.Killed()) << "the saving child ended by itself, status " << end.status;
    const std::optional<QByteArray> now = FileBytes(LibraryFile());
    ASSERT_TRUE(now == first || now == second) << "kill " << kill << ": a torn library";
    if (*now != last) ++changes_seen;
    last = *now;
    const std::vector<EquationRecord> records = ReadAllRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[1] == Entry("B") || records[1] == Entry("X"));
    ASSERT_EQ(VisibleFiles(Folder()), QStringList{"evate.txt"}) << "kill " << kill;
  }
  const qsizetype leftovers = AllNames(Folder()).size() - 1;
  // Shown for the record: how often the kills fell between completed saves, and how many hidden
  // temporary files the killed saves left.
  std::cout << "[          ] " << kKills << " kills, library changed between " << changes_seen
            << " of them, " << leftovers << " hidden temporary files left\n";
}

}  // namespace
}  // namespace calvex::fault_test
