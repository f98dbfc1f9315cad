// A save killed at any moment leaves the old file or the new one, byte for byte, never a mix: the
// store writes a hidden temporary file, syncs it and renames it over the old one. These tests kill
// a child process in the middle of saves, first at each system call of one save in turn, then at
// random moments of a loop of saves, and look at what is left.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QStringList>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "store/fault_test_support.h"
#include "store/file_io.h"
#include "store/store.h"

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
