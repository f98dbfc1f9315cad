#include "ui/shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/file_io.h"
#include "store/store.h"

namespace calvex {

namespace {

// A show request arrives as SIGUSR1, a request to end as SIGTERM or SIGINT; the handler only
// writes a byte into a pipe, which the event loop watches, so each is handled on the
// user-interface thread. Ending through the event loop lets the lock go with the program.
constexpr char kShow = 1;
constexpr char kEnd = 2;
int request_pipe[2] = {-1, -1};

void OnRequestSignal(int number) {
  // The interrupted code may be about to read errno, which a failing write would change.
  const int saved_errno = errno;
  const char byte = number == SIGUSR1 ? kShow : kEnd;
  [[maybe_unused]] const ssize_t written = ::write(request_pipe[1], &byte, 1);
  errno = saved_errno;
}

// The folder that path leads to, symbolic links followed, also when its last parts do not exist
// yet (the data folder on a first run): the nearest existing parent is resolved and the rest
// appended.
QString ResolvedFolder(const QString& path) {
  const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
  QString existing = clean;
  QString rest;
  for (;;) {
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (!resolved.isEmpty()) return resolved == QLatin1String("/") ? rest : resolved + rest;
    const qsizetype slash = existing.lastIndexOf(u'/');
    if (slash <= 0) return clean;
    rest = existing.mid(slash) + rest;
    existing = existing.left(slash);
  }
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

SingleInstance::SingleInstance(const QString& data_folder)
    // In the data folder itself, whatever the environment says: a lock found through a variable
    // such as XDG_RUNTIME_DIR, which su, cron and some ssh sessions leave unset, let a second copy
    // take a second lock for the same folder and overwrite the first copy's work.
    : folder_(ResolvedFolder(data_folder)), path_(folder_ + QStringLiteral("/.calvex.lock")) {}

SingleInstance::~SingleInstance() {
  if (notifier_) {
    for (int number : {SIGUSR1, SIGTERM, SIGINT}) std::signal(number, SIG_DFL);
  }
  if (lock_ >= 0) {
    // Removed while still locked, so that no later copy can have locked this file meanwhile; one
    // that opened it already finds it gone once it has the lock, and makes a new one.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(lock_);
  }
}

SingleInstance::Outcome SingleInstance::Fail(const QString& cause) {
  failure_ = QStringLiteral("Calvex cannot use its lock file \"%1\": %2").arg(path_, cause);
  return Outcome::Failed;
}

SingleInstance::Outcome SingleInstance::Acquire() {
  try {
    // The data folder may not exist yet: a first run is about to make it.
    if (!QFileInfo(folder_).isDir()) MakePrivateFolder(folder_);
  } catch (const StoreError& error) {
    return Fail(error.Description());
  }
  // A lock the kernel holds for the open file (flock), rather than a file whose mere presence
  // locks: no stale lock to detect, and nothing written to disk before the first window shows.
  const QByteArray path = QFile::encodeName(path_);
  for (int attempt = 0; attempt < 3 && lock_ < 0; ++attempt) {
    // Only a regular file of this user's counts, reached without following a link.
    const int file =
        ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (file < 0) {
      return Fail(errno == ELOOP ? QStringLiteral("it is a symbolic link") : ErrorText(errno));
    }
    struct stat held = {};
    struct stat named = {};
    if (::fstat(file, &held) != 0) {
      const int error = errno;
      ::close(file);
      return Fail(ErrorText(error));
    }
    if (!S_ISREG(held.st_mode) || held.st_uid != ::getuid()) {
      ::close(file);
      return Fail(S_ISREG(held.st_mode) ? QStringLiteral("it belongs to another user")
                                        : QStringLiteral("it is not a regular file"));
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(file);
      if (error == EWOULDBLOCK) return Outcome::AnotherRuns;
      return Fail(ErrorText(error));
    }
    // The copy that held the lock ended and removed the file after it was opened here: the lock
    // that counts is the one on the file now at the path.
    if (::stat(path.constData(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev) {
      ::close(file);
      continue;
    }
    // A killed copy's process number goes at once: that process is gone, and its number may
    // belong to another process by now.
    if (::ftruncate(file, 0) != 0) {
      const int error = errno;
      ::close(file);
      return Fail(ErrorText(error));
    }
    lock_ = file;
  }
  if (lock_ < 0) return Fail(QStringLiteral("it keeps being replaced"));
  // A request that came before the handler was in place would end this copy: the process number,
  // by which later copies find it, is written only once it listens.
  Listen();
  if (!notifier_) return Outcome::Acquired;  // no pipe: nobody can ask, but the lock holds
  char pid[24];
  const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
  if (::pwrite(lock_, pid, length, 0) != length) return Fail(ErrorText(errno));
  return Outcome::Acquired;
}

void SingleInstance::Listen() {
  if (request_pipe[0] < 0 && ::pipe2(request_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(request_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[64];
    bool show = false;
    bool end = false;
    for (ssize_t n; (n = ::read(request_pipe[0], bytes, sizeof bytes)) > 0;) {
      for (ssize_t i = 0; i < n; ++i) (bytes[i] == kShow ? show : end) = true;
    }
    if (end) {
      QCoreApplication::quit();
    } else if (show && on_show_) {
      on_show_();
    }
  });
  struct sigaction action = {};
  action.sa_handler = OnRequestSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGUSR1, SIGTERM, SIGINT}) ::sigaction(number, &action, nullptr);
}

bool SingleInstance::AskRunningToShow() const {
  // The lock file names its owner; only the same user's process can be signalled.
  const int file = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return false;
  // A file another user put there names nobody to signal.
  struct stat owner = {};
  if (::fstat(file, &owner) != 0 || owner.st_uid != ::getuid()) {
    ::close(file);
    return false;
  }
  char text[24] = {};
  const ssize_t length = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (length <= 0) return false;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (pid <= 0 || end == text || *end != '\n') return false;
  return ::kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

}  // namespace calvex
