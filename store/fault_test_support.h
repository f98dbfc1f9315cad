#pragma once

// What the store's fault tests share: a data home in a fresh temporary folder, the bytes of whole
// files and of sample records, and a child process that does the work the test cannot risk in
// its own (being killed, changing its mounts), reporting back through a pipe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "store/store.h"

namespace calvex::fault_test {

inline QByteArray RecordBytes(const EquationRecord& record) {
  return QByteArray(reinterpret_cast<const char*>(&record), kRecordSize);
}

// An entry as the program writes it.
inline EquationRecord Entry(const char* title) {
  const QString name = QString::fromUtf8(title);
  return MakeRecord(name, "(" + name + " + c)^2", "c = ", "about " + name);
}

inline QByteArray Entries(std::initializer_list<const char*> titles) {
  QByteArray bytes;
  for (const char* title : titles) bytes += RecordBytes(Entry(title));
  return bytes;
}

// The whole file, or no value when it cannot be opened.
inline std::optional<QByteArray> FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

inline void PutFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Expects operation to throw the StoreError with this number, source and description.
inline void ExpectStoreError(const std::function<void()>& operation, int number,
                             const QString& source, const QString& description) {
  try {
    operation();
    ADD_FAILURE() << "no StoreError";
  } catch (const StoreError& error) {
    EXPECT_EQ(error.Number(), number);
    EXPECT_EQ(error.Source(), source);
    EXPECT_EQ(error.Description(), description);
  }
}

// The permission bits of the file or folder at path.
inline mode_t ModeOf(const QString& path) {
  struct stat status {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status.st_mode & 07777;
}

// Every name in the folder, hidden ones too.
inline QStringList AllNames(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Points XDG_DATA_HOME, and XDG_STATE_HOME at its "state" subfolder, into a fresh temporary
// folder for each test and back afterwards; the user's own files are never touched.
class DataHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      saved_.emplace_back(
          name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(StateHome()));
    ASSERT_TRUE(QDir().mkpath(Folder()));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }

  QString Home() const { return home_.path(); }
  QString Folder() const { return Home() + "/Calvex"; }
  QString LibraryFile() const { return Folder() + "/evate.txt"; }
  QString CopyFile() const { return Folder() + "/evate2.txt"; }
  QString JournalFile() const { return Folder() + "/undo-journal.txt"; }
  QString RememberedFile() const { return Folder() + "/remembered-values.txt"; }
  QString StateHome() const { return Home() + "/state"; }
  QString HistoryFile() const { return StateHome() + "/calvex/history.tsv"; }

 private:
  QTemporaryDir home_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// How a child process ended and what it wrote to its report pipe.
struct ChildEnd {
  int status = 0;
  QByteArray report;
  bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
  bool ExitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs body in a child process that exits 0 when body returns; body writes its report to the fd
// it is given. while_running runs in this process meanwhile, with the child's pid and the read
// end of the pipe, and may read it or end the child; the rest of the report is read after it.
inline ChildEnd RunChild(const std::function<void(int report_fd)>& body,
                         const std::function<void(pid_t, int report_fd)>& while_running = {}) {
  int channel[2];
  if (::pipe(channel) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    body(channel[1]);
    ::_exit(0);
  }
  ::close(channel[1]);
  if (while_running) while_running(child, channel[0]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    end.report.append(buffer, got);
  }
  ::close(channel[0]);
  ::waitpid(child, &end.status, 0);
  return end;
}

// Writes all of text to fd; a child's report must arrive whole or the test fails on it.
inline void Report(int fd, const QByteArray& text) {
  for (qsizetype done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.constData() + done, text.size() - done);
    if (wrote <= 0) ::_exit(4);
    done += wrote;
  }
}

}  // namespace calvex::fault_test
