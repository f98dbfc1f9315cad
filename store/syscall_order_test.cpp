// No crash test can show a missing sync: the data only goes missing when the machine itself
// stops. The order of the system calls of one save can: a helper process makes one change of the
// library under strace, and the trace must show the new bytes written to a temporary file beside
// the old one, the temporary file synced, renamed over the old one, and then the folder synced,
// with no byte ever written into the old file itself.

#include <sys/stat.h>

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <vector>

#include "store/fault_test_support.h"
#include "store/store.h"

namespace calvex::fault_test {
namespace {

// One traced system call: its name, the path of its first argument (a quoted path, or what
// strace -y shows behind a descriptor), the second path of a rename, its flags and its result.
struct Call {
  QString name;
  QString path;
  QString target;
  QString flags;
  long long result = -1;
};

// Reads strace -f -y output, one call a line, with or without a process number in front.
std::vector<Call> ParseTrace(const QByteArray& trace) {
  static const QRegularExpression kLine(
      R"(^(?:\[?(?:pid\s+)?\d+\]?\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+))");
  static const QRegularExpression kPath(R"("([^"]*)\"|\d+<([^>]*)>)");
  static const QRegularExpression kFlags(R"(\b(O_[A-Z_|]+))");
  std::vector<Call> calls;
  for (const QByteArray& raw : trace.split('\n')) {
    const QRegularExpressionMatch line = kLine.match(QString::fromUtf8(raw));
    if (!line.hasMatch()) continue;
    Call call{line.captured(1), {}, {}, {}, line.captured(3).toLongLong()};
    QStringList paths;
    for (auto it = kPath.globalMatch(line.captured(2)); it.hasNext();) {
      const QRegularExpressionMatch path = it.next();
      paths << (path.capturedLength(1) > 0 ? path.captured(1) : path.captured(2));
    }
    // renameat and openat name a folder descriptor (AT_FDCWD) first; keep the paths only.
    if (!paths.isEmpty()) call.path = paths.first();
    if (paths.size() > 1) call.target = paths.last();
    call.flags = kFlags.match(line.captured(2)).captured(1);
    calls.push_back(call);
  }
  return calls;
}

bool IsRename(const Call& call) { return call.name.startsWith("rename"); }
bool IsSync(const Call& call) { return call.name == "fsync" || call.name == "fdatasync"; }

// The index of the first call from `from` on that matches, or -1.
template <typename Match>
qsizetype Find(const std::vector<Call>& calls, qsizetype from, Match match) {
  for (auto i = std::max<qsizetype>(from, 0); i < static_cast<qsizetype>(calls.size()); ++i) {
    if (match(calls[i])) return i;
  }
  return -1;
}

// Why strace cannot watch a process here, or no value when it can.
std::optional<QString> StraceUnusable() {
  if (QStandardPaths::findExecutable("strace").isEmpty()) return "strace is not installed";
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    return "strace cannot trace a process here (ptrace not permitted)";
  }
  return std::nullopt;
}

// A change of the library as the trace must show it.
struct Change {
  const char* name;    // the helper's argument
  const char* target;  // the file the change replaces
  const char* from;    // for a change that only renames: what it renames; else nullptr
};

// What is wrong with the order of the calls of one change in folder; empty when nothing is.
// new_size is the length of the file once replaced.
QStringList SaveOrderProblems(const std::vector<Call>& calls, const QString& folder,
                              const Change& change, qint64 new_size) {
  QStringList problems;
  const QString target = folder + "/" + change.target;
  const QString library = folder + "/evate.txt";
  // Nothing opens the file being replaced, or the library, for writing, or writes to it.
  for (const Call& call : calls) {
    if (call.path != target && call.path != library) continue;
    if (call.name.startsWith("open") &&
        (call.flags.contains("O_WRONLY") || call.flags.contains("O_RDWR") ||
         call.flags.contains("O_TRUNC"))) {
      problems << "opened for writing in place: " + call.path;
    }
    if (call.name.contains("write")) problems << "written in place: " + call.path;
  }

  QString renamed = change.from ? folder + "/" + change.from : QString();
  qsizetype synced = -1;
  if (!change.from) {
    const QString prefix = "." + QString(change.target) + ".";
    const qsizetype created = Find(calls, 0, [&](const Call& call) {
      return call.name.startsWith("open") && call.flags.contains("O_CREAT") &&
             QFileInfo(call.path).fileName().startsWith(prefix) &&
             QFileInfo(call.path).absolutePath() == folder;
    });
    if (created < 0) return problems << "no hidden temporary file created beside the target";
    renamed = calls[created].path;
    qsizetype last_write = -1;
    qint64 bytes = 0;
    for (auto i = created; i < static_cast<qsizetype>(calls.size()); ++i) {
      if (calls[i].name.contains("write") && calls[i].path == renamed) {
        last_write = i;
        bytes += calls[i].result;
      }
    }
    if (last_write < 0) return problems << "nothing written to the temporary file";
    if (bytes != new_size) problems << "the bytes written are not the whole new file";
    synced = Find(calls, last_write,
                  [&](const Call& call) { return IsSync(call) && call.path == renamed; });
    if (synced < 0) return problems << "the temporary file is not synced after its last write";
    const qsizetype closed = Find(calls, synced, [&](const Call& call) {
      return call.name == "close" && call.path == renamed;
    });
    if (closed < 0) problems << "the temporary file is not closed after its sync";
  }
  const qsizetype rename = Find(calls, synced, [&](const Call& call) {
    return IsRename(call) && call.path == renamed && call.target == target && call.result == 0;
  });
  if (rename < 0) {
    return problems << "no rename over the target" + QString(synced >= 0 ? " after the sync" : "");
  }
  const qsizetype folder_synced =
      Find(calls, rename, [&](const Call& call) { return IsSync(call) && call.path == folder; });
  if (folder_synced < 0) problems << "the folder is not synced after the rename";
  return problems;
}

class SyscallOrderTest : public DataHomeTest {
 protected:
  // Runs the helper on the change under strace and returns the calls it made.
  std::vector<Call> TracedChange(const char* change) {
    const QString trace = Home() + "/trace";
    // LeakSanitizer cannot work under ptrace and ends the process it runs in; in a sanitizer
    // build the helper goes without its leak check (the other checks stay), elsewhere the
    // variable means nothing.
    const QString sanitizer_options = qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0";
    const QString command =
        QString(
            "strace -f -qq -y -s 64 -o '%1' -E 'ASAN_OPTIONS=%2' "
            "-e trace=open,openat,creat,write,pwrite64,fsync,fdatasync,rename,renameat,"
            "renameat2,close '%3' %4")
            .arg(trace, sanitizer_options, CALVEX_SAVE_ONCE, change);
    EXPECT_EQ(std::system(QFile::encodeName(command).constData()), 0) << command.toStdString();
    return ParseTrace(FileBytes(trace).value_or(QByteArray()));
  }
};

constexpr Change kWrite{"write", "evate.txt", nullptr};
constexpr Change kCopy{"copy", "evate2.txt", nullptr};
constexpr Change kCommit{"commit", "evate.txt", "evate2.txt"};

TEST_F(SyscallOrderTest, ASaveWritesSyncsRenamesThenSyncsTheFolder) {
  if (const auto why = StraceUnusable()) GTEST_SKIP() << why->toStdString();
  PutFile(LibraryFile(), Entries({"A", "B"}) + QByteArray(30, 'T'));
  const QString folder = QFileInfo(Folder()).canonicalFilePath();
  for (const Change& change : {kWrite, kCopy, kCommit}) {
    SCOPED_TRACE(change.name);
    const std::vector<Call> calls = TracedChange(change.name);
    ASSERT_FALSE(calls.empty()) << "nothing traced";
    const qint64 size = FileBytes(folder + "/" + change.target).value_or(QByteArray()).size();
    EXPECT_EQ(SaveOrderProblems(calls, folder, change, size), QStringList());
  }
}

// An undoable change replaces two files the same way, the journal first: a change is never made
// without its note.
TEST_F(SyscallOrderTest, AnUndoableChangeReplacesTheJournalThenTheLibrary) {
  if (const auto why = StraceUnusable()) GTEST_SKIP() << why->toStdString();
  PutFile(LibraryFile(), Entries({"A", "B"}));
  const QString folder = QFileInfo(Folder()).canonicalFilePath();
  const std::vector<Call> calls = TracedChange("undoable");
  ASSERT_FALSE(calls.empty()) << "nothing traced";
  const Change journal{"undoable", "undo-journal.txt", nullptr};
  for (const Change& change : {journal, Change{"undoable", "evate.txt", nullptr}}) {
    SCOPED_TRACE(change.target);
    const qint64 size = FileBytes(folder + "/" + change.target).value_or(QByteArray()).size();
    EXPECT_EQ(SaveOrderProblems(calls, folder, change, size), QStringList());
  }
  const auto renamed_over = [&](const char* name) {
    return Find(calls, 0, [&](const Call& call) {
      return IsRename(call) && call.target == folder + "/" + name && call.result == 0;
    });
  };
  EXPECT_LT(renamed_over("undo-journal.txt"), renamed_over("evate.txt"));
  EXPECT_GE(renamed_over("undo-journal.txt"), 0);
}

// The check above finds each fault a save could have: these traces are one good save with one
// thing changed.
TEST(SaveOrderProblemsTest, FindsEachFaultInATrace) {
  const QByteArray good =
      "7 openat(AT_FDCWD</t>, \"/d/evate.txt\", O_RDONLY|O_CLOEXEC) = 3</d/evate.txt>\n"
      "7 close(3</d/evate.txt>) = 0\n"
      "7 openat(AT_FDCWD</t>, \"/d/.evate.txt.Ab12\", O_RDWR|O_CREAT|O_EXCL, 0600) = "
      "3</d/.evate.txt.Ab12>\n"
      "7 write(3</d/.evate.txt.Ab12>, \"AAAA\"..., 300) = 300\n"
      "7 write(3</d/.evate.txt.Ab12>, \"BBBB\"..., 124) = 124\n"
      "7 fsync(3</d/.evate.txt.Ab12>) = 0\n"
      "7 close(3</d/.evate.txt.Ab12>) = 0\n"
      "7 rename(\"/d/.evate.txt.Ab12\", \"/d/evate.txt\") = 0\n"
      "7 openat(AT_FDCWD</t>, \"/d\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 3</d>\n"
      "7 fsync(3</d>) = 0\n"
      "7 close(3</d>) = 0\n";
  const QList<QByteArray> lines = good.split('\n');
  const auto without = [&](int line) {
    QList<QByteArray> kept = lines;
    kept.removeAt(line);
    return kept.join('\n');
  };
  const auto swapped = [&](int a, int b) {
    QList<QByteArray> moved = lines;
    moved.swapItemsAt(a, b);
    return moved.join('\n');
  };
  struct Case {
    const char* name;
    QByteArray trace;
    QStringList problems;
  };
  const Case kCases[] = {
      {"a good save", good, {}},
      {"no sync of the file",
       without(5),
       {"the temporary file is not synced after its last write"}},
      {"synced before the last write",
       swapped(4, 5),
       {"the temporary file is not synced after its last write"}},
      {"a short write", without(4), {"the bytes written are not the whole new file"}},
      {"renamed before the sync",
       swapped(5, 7),
       {"the temporary file is not closed after its sync",
        "no rename over the target after the sync"}},
      {"no sync of the folder", without(9), {"the folder is not synced after the rename"}},
      {"folder synced before the rename",
       swapped(7, 9),
       {"the folder is not synced after the rename"}},
      {"written in place",
       good + "7 openat(AT_FDCWD</t>, \"/d/evate.txt\", O_WRONLY|O_TRUNC) = 4</d/evate.txt>\n"
              "7 write(4</d/evate.txt>, \"AAAA\"..., 424) = 424\n",
       {"opened for writing in place: /d/evate.txt", "written in place: /d/evate.txt"}},
      {"no temporary file", without(2), {"no hidden temporary file created beside the target"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaveOrderProblems(ParseTrace(c.trace), "/d", kWrite, 424), c.problems);
  }
}

}  // namespace
}  // namespace calvex::fault_test
