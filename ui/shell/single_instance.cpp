#include "ui/shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace calvex {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr int kAnswerMs = 2000;

QString NameFor(const QString& key) {
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(key).toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("calvex-%1-%2")
      .arg(QString::fromLocal8Bit(qgetenv("USER")), QString::fromLatin1(digest.left(24)));
}

}  // namespace

SingleInstance::SingleInstance(const QString& key)
    : name_(NameFor(key)), lock_(QDir::tempPath() + QLatin1Char('/') + name_ + ".lock") {
  // A lock whose owner no longer runs is stale at once; QLockFile checks the owner's process.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::Acquire() {
  if (!lock_.tryLock(0)) return false;
  // The socket of a killed copy may be left behind; the lock proves it is dead.
  QLocalServer::removeServer(name_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) return true;  // still the only copy; it just cannot be called
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().startsWith("show") && on_show_) on_show_();
        socket->disconnectFromServer();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

bool SingleInstance::AskRunningToShow() const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kAnswerMs)) return false;
  socket.write(kShowRequest);
  return socket.waitForBytesWritten(kAnswerMs);
}

}  // namespace calvex
