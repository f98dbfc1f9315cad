#include "store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "store/store.h"

namespace calvex {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

// The folder that holds path, where a replacement must be written so that rename stays atomic.
QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

int ErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    default:
      return kFileAccessError;
  }
}

// Writes all bytes, resuming after a short write; a write that makes no progress counts as a full
// disk, since that is the only reason a regular file gives for it.
void WriteAll(int fd, const QByteArray& bytes, const QString& path) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ActiveFileCalls().write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowFileError(errno, QStringLiteral("Cannot write"), path);
    if (written == 0) ThrowFileError(ENOSPC, QStringLiteral("Cannot write"), path);
    data += written;
    left -= written;
  }
}

// close() releases the descriptor even when it reports a failure, so it is never retried.
void CloseChecked(int fd, const QString& action, const QString& path) {
  if (ActiveFileCalls().close(fd) != 0) ThrowFileError(errno, action, path);
}

// A rename is durable only once the folder that records it is synced.
void SyncFolder(const QString& folder, const QString& path) {
  const QString action = QStringLiteral("Cannot sync the folder of");
  const int fd = ::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowFileError(errno, action, path);
  if (ActiveFileCalls().fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowFileError(error, action, path);
  }
  CloseChecked(fd, action, path);
}

// A read-only file is one the user does not want changed; refuse to replace it as an in-place
// write would.
void CheckReplaceable(const QString& path) {
  const QByteArray native = NativePath(path);
  if (::faccessat(AT_FDCWD, native.constData(), F_OK, AT_EACCESS) != 0) return;
  if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0) {
    ThrowFileError(errno, QStringLiteral("Cannot replace"), path);
  }
}

// The temporary file of a replacement, closed and removed unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const QString& path)
      : path_(path),
        name_(NativePath(FolderOf(path) + QStringLiteral("/.") + QFileInfo(path).fileName() +
                         QStringLiteral(".XXXXXX"))) {
    fd_ = ActiveFileCalls().make_temp(name_.data());
    if (fd_ < 0) ThrowFileError(errno, QStringLiteral("Cannot create a temporary file for"), path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.constData());
  }

  int Descriptor() const { return fd_; }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    CloseChecked(fd, QStringLiteral("Cannot close"), path_);
  }
  void RenameInto() {
    if (ActiveFileCalls().rename(name_.constData(), NativePath(path_).constData()) != 0) {
      ThrowFileError(errno, QStringLiteral("Cannot replace"), path_);
    }
    renamed_ = true;
  }

 private:
  QString path_;
  QByteArray name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

FileCalls& ActiveFileCalls() {
  static FileCalls calls{
      ::mkstemp, ::write, ::fsync, ::close, ::rename,
  };
  return calls;
}

void ThrowFileError(int error, const QString& action, const QString& path) {
  throw StoreError(ErrorNumber(error), QStringLiteral("Store"),
                   QStringLiteral("%1 \"%2\": %3")
                       .arg(action, QDir::toNativeSeparators(path),
                            QString::fromLocal8Bit(std::strerror(error))));
}

qint64 FileLength(const QString& path) {
  struct stat status {};
  if (::stat(NativePath(path).constData(), &status) != 0) {
    if (errno == ENOENT) return 0;
    ThrowFileError(errno, QStringLiteral("Cannot read the length of"), path);
  }
  return S_ISREG(status.st_mode) ? status.st_size : 0;
}

QByteArray ReadWholeFile(const QString& path, bool create_missing) {
  const QString action = QStringLiteral("Cannot read");
  // O_CREAT without O_TRUNC creates a missing file empty and leaves an existing one alone, and
  // needs no write access to an existing file.
  const int flags = O_RDONLY | O_CLOEXEC | (create_missing ? O_CREAT : 0);
  const int fd = ::open(NativePath(path).constData(), flags, 0666);
  if (fd < 0) {
    if (errno == ENOENT && !create_missing) return {};
    ThrowFileError(errno, create_missing ? QStringLiteral("Cannot open") : action, path);
  }
  QByteArray bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      ThrowFileError(error, action, path);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (::close(fd) != 0) ThrowFileError(errno, action, path);
  return bytes;
}

void ReplaceFile(const QString& path, const QByteArray& bytes, const QString& mode_from) {
  CheckReplaceable(path);
  TemporaryFile temporary(path);
  WriteAll(temporary.Descriptor(), bytes, path);
  struct stat status {};
  if (::stat(NativePath(mode_from).constData(), &status) == 0 &&
      ::fchmod(temporary.Descriptor(), status.st_mode & 07777) != 0) {
    ThrowFileError(errno, QStringLiteral("Cannot set the permissions of"), path);
  }
  if (ActiveFileCalls().fsync(temporary.Descriptor()) != 0) {
    ThrowFileError(errno, QStringLiteral("Cannot flush"), path);
  }
  temporary.Close();
  temporary.RenameInto();
  SyncFolder(FolderOf(path), path);
}

void RenameOver(const QString& from, const QString& to) {
  CheckReplaceable(to);
  if (ActiveFileCalls().rename(NativePath(from).constData(), NativePath(to).constData()) != 0) {
    ThrowFileError(errno, QStringLiteral("Cannot replace"), to);
  }
  SyncFolder(FolderOf(to), to);
}

void MakePrivateFolder(const QString& path) {
  const QString action = QStringLiteral("Cannot create the folder");
  const QString clean = QDir::cleanPath(path);
  // Walk down from the root so that missing parents are created private too, as the XDG rules ask
  // of a data home that does not exist yet.
  for (qsizetype end = clean.indexOf(u'/', 1);; end = clean.indexOf(u'/', end + 1)) {
    const QString part = end < 0 ? clean : clean.left(end);
    const QByteArray native = NativePath(part);
    if (::mkdir(native.constData(), kPrivateFolderMode) == 0) {
      // mkdir's mode passes through the umask; the folder must be private whatever it is.
      if (::chmod(native.constData(), kPrivateFolderMode) != 0) {
        ThrowFileError(errno, action, part);
      }
    } else if (errno != EEXIST) {
      ThrowFileError(errno, action, part);
    }
    if (end < 0) break;
  }
  struct stat status {};
  if (::stat(NativePath(clean).constData(), &status) != 0) ThrowFileError(errno, action, clean);
  if (!S_ISDIR(status.st_mode)) ThrowFileError(ENOTDIR, action, clean);
}

void MakeEmptyFile(const QString& path) {
  const QString action = QStringLiteral("Cannot create");
  const int fd =
      ::open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowFileError(errno, action, path);
  CloseChecked(fd, action, path);
}

}  // namespace calvex
