#include "ui/shell/single_instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>

namespace calvex {

namespace {

// A show request arrives as SIGUSR1, a request to end as SIGTERM or SIGINT; the handler only
// writes a byte into a pipe, which the event loop watches, so each is handled on the
// user-interface thread. Ending through the event loop lets the lock go with the program.
constexpr char kShow = 1;
constexpr char kEnd = 2;
int request_pipe[2] = {-1, -1};

void OnRequestSignal(int number) {
  const char byte = number == SIGUSR1 ? kShow : kEnd;
  [[maybe_unused]] const ssize_t written = ::write(request_pipe[1], &byte, 1);
}

QString LockPath(const QString& key) {
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(key).toUtf8(), QCryptographicHash::Sha256).toHex();
  return QDir::tempPath() +
         QStringLiteral("/calvex-%1-%2.lock")
             .arg(QString::number(::getuid()), QString::fromLatin1(digest.left(24)));
}

}  // namespace

SingleInstance::SingleInstance(const QString& key) : lock_(LockPath(key)) {
  // A lock whose owner no longer runs is stale at once; QLockFile checks the owner's process.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (notifier_) {
    for (int number : {SIGUSR1, SIGTERM, SIGINT}) std::signal(number, SIG_DFL);
  }
}

bool SingleInstance::Acquire() {
  if (!lock_.tryLock(0)) return false;
  if (request_pipe[0] < 0 && ::pipe2(request_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return true;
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
  return true;
}

bool SingleInstance::AskRunningToShow() const {
  qint64 pid = 0;
  QString host;
  QString application;
  // The lock names its owner; only the same user's process can be signalled.
  if (!lock_.getLockInfo(&pid, &host, &application) || pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

}  // namespace calvex
