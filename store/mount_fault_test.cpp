// The disk full and the data folder read-only, for real rather than through the store's call
// table: a child process takes a mount namespace of its own and mounts a small tmpfs over its data
// home, fills it or remounts it read-only, and tries a change. The kernel's own errors must come
// out as the store's errors, with the library left as it was and no temporary file behind.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "store/fault_test_support.h"
#include "store/store.h"
#include "store/undo_journal.h"

namespace calvex::fault_test {
namespace {

enum class Medium { kFull, kReadOnly };

// What the child saw, sent back a line each.
struct Seen {
  std::optional<QString> skipped;  // why the child could not set the medium up
  std::optional<int> number;       // the StoreError, if one was thrown
  QString description;
  bool library_kept = false;
  QStringList listing;
};

// Fills the file system at folder until it has no room left.
bool FillUp(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder + "/filler").constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const QByteArray block(4096, 'F');
  for (;;) {
    const ssize_t wrote = ::write(fd, block.constData(), block.size());
    if (wrote < 0) {
      const int error = errno;
      ::close(fd);
      return error == ENOSPC;
    }
  }
}

// In the child: mounts the medium over home, lays the library out and runs the change.
QByteArray RunOnMedium(const QString& home, Medium medium, const QByteArray& library,
                       const std::optional<QByteArray>& copy, const std::function<void()>& change) {
  const QByteArray native = QFile::encodeName(home);
  if (::unshare(CLONE_NEWNS) != 0)
    return "skip\nno mount namespace: " + QByteArray(std::strerror(errno));
  // Private, so that nothing mounted here is seen outside this process.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
    return "skip\ncannot mount a tmpfs: " + QByteArray(std::strerror(errno));
  }
  const QString folder = home + "/Calvex";
  PutFile(folder + "/evate.txt", library);
  if (copy) PutFile(folder + "/evate2.txt", *copy);
  if (medium == Medium::kFull && !FillUp(home)) return "skip\ncannot fill the tmpfs";
  if (medium == Medium::kReadOnly &&
      ::mount("tmpfs", native.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
    return "skip\ncannot remount the tmpfs read-only: " + QByteArray(std::strerror(errno));
  }
  QByteArray report = "ran\n";
  try {
    change();
    report += "none\n\n";
  } catch (const StoreError& error) {
    report += QByteArray::number(error.Number()) + "\n" + error.Description().toUtf8() + "\n";
  }
  report += QByteArray(FileBytes(folder + "/evate.txt") == library ? "kept" : "changed") + "\n";
  report += AllNames(folder).join(',').toUtf8();
  return report;
}

Seen ReadReport(const QByteArray& report) {
  const QList<QByteArray> lines = report.split('\n');
  Seen seen;
  if (lines.value(0) == "skip") {
    seen.skipped = QString::fromUtf8(lines.value(1));
    return seen;
  }
  if (lines.value(1) != "none") seen.number = lines.value(1).toInt();
  seen.description = QString::fromUtf8(lines.value(2));
  seen.library_kept = lines.value(3) == "kept";
  seen.listing = QString::fromUtf8(lines.value(4)).split(',', Qt::SkipEmptyParts);
  return seen;
}

class MountFaultTest : public DataHomeTest {};

TEST_F(MountFaultTest, AFullDiskOrAReadOnlyFolderLeavesTheLibrary) {
  struct Case {
    const char* name;
    Medium medium;
    std::function<void()> change;
    std::optional<int> number;  // no value: the change must succeed
    const char* description;    // %1: the data folder
    bool with_copy = false;
  };
  const Case kCases[] = {
      {"full: write a record", Medium::kFull, [] { WriteRecord(2, Entry("X")); }, kDiskFull,
       "Cannot write \"%1/evate.txt\": No space left on device"},
      {"full: write the deletion copy", Medium::kFull, [] { WriteDeletionCopy(1, 3); }, kDiskFull,
       "Cannot write \"%1/evate2.txt\": No space left on device"},
      // A rename needs no room: a deletion copy written before the disk filled up commits.
      {"full: commit a deletion", Medium::kFull, CommitDeletion, std::nullopt, "", true},
      {"read-only: read the library", Medium::kReadOnly, [] { ReadAllRecords(); }, std::nullopt,
       ""},
      {"read-only: write a record", Medium::kReadOnly, [] { WriteRecord(2, Entry("X")); },
       kPermissionDenied, "Cannot replace \"%1/evate.txt\": Read-only file system"},
      {"read-only: write the deletion copy", Medium::kReadOnly, [] { WriteDeletionCopy(1, 3); },
       kPermissionDenied,
       "Cannot create a temporary file for \"%1/evate2.txt\": Read-only file system"},
      {"read-only: commit a deletion", Medium::kReadOnly, CommitDeletion, kPermissionDenied,
       "Cannot replace \"%1/evate.txt\": Read-only file system", true},
      {"read-only: first-run marker", Medium::kReadOnly, CreateDataFolder, kPermissionDenied,
       "Cannot create \"%1/DLM.txt\": Read-only file system"},
      // The undo journal cannot be written either: the library's own error is what counts.
      {"full: an undoable edit", Medium::kFull,
       [] { WriteRecordUndoably(ChangeKind::kEdit, 2, Entry("X")); }, kDiskFull,
       "Cannot write \"%1/evate.txt\": No space left on device"},
      {"read-only: an undoable deletion", Medium::kReadOnly, [] { CommitDeletionUndoably(1); },
       kPermissionDenied, "Cannot replace \"%1/evate.txt\": Read-only file system", true},
  };
  const QByteArray library = Entries({"A", "B", "C"}) + QByteArray(50, 'T');
  const QByteArray copy = Entries({"B", "C"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<QByteArray> with_copy = c.with_copy ? std::optional(copy) : std::nullopt;
    const ChildEnd end = RunChild(
        [&](int fd) { Report(fd, RunOnMedium(Home(), c.medium, library, with_copy, c.change)); });
    ASSERT_TRUE(end.ExitedCleanly()) << "child status " << end.status;
    const Seen seen = ReadReport(end.report);
    if (seen.skipped) GTEST_SKIP() << seen.skipped->toStdString();
    EXPECT_EQ(seen.number, c.number);
    EXPECT_EQ(seen.description, *c.description ? QString(c.description).arg(Folder()) : "");
    if (c.number) {
      EXPECT_TRUE(seen.library_kept);
      EXPECT_EQ(seen.listing,
                c.with_copy ? QStringList({"evate.txt", "evate2.txt"}) : QStringList{"evate.txt"});
    }
  }
}

}  // namespace
}  // namespace calvex::fault_test
