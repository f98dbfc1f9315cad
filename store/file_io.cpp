#include "store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "store/store.h"

namespace calvex {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

// The folder that holds path, where a replacement must be written so that rename stays atomic.
// Taken from the text alone: the kernel, not a lexical clean-up, resolves ".." after a link.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

[[noreturn]] void ThrowStoreError(int number, const QString& action, const QString& path,
                                  const QString& reason) {
  throw StoreError(
      number, QStringLiteral("Store"),
      QStringLiteral("%1 \"%2\": %3").arg(action, QDir::toNativeSeparators(path), reason));
}

bool IsLink(const QString& path) {
  struct stat status {};
  return ::lstat(NativePath(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Refuses anything but a regular file behind fd, which is closed then.
void CheckRegularFile(int fd, const QString& action, const QString& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowFileError(error, action, path);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    ThrowNotRegularFile(action, path);
  }
}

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

// A rename is durable only once the folder that records it is synced. It is done when this runs,
// so a failure here throws FolderNotSynced.
void SyncFolder(const QString& folder, const QString& path) {
  try {
    const QString action = QStringLiteral("Cannot sync the folder of");
    const int fd = ::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowFileError(errno, action, path);
    if (ActiveFileCalls().fsync(fd) != 0) {
      const int error = errno;
      ::close(fd);
      ThrowFileError(error, action, path);
    }
    CloseChecked(fd, action, path);
  } catch (const FolderNotSynced&) {
    throw;
  } catch (const StoreError& error) {
    throw FolderNotSynced(error.Number(), error.Source(), error.Description());
  }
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

// The temporary file of a replacement, closed and removed unless it was renamed into place. It is
// made beside target, the file it replaces; failures name path, the file as the user knows it.
class TemporaryFile {
 public:
  TemporaryFile(const QString& target, const QString& path)
      : path_(path),
        target_(target),
        name_(NativePath(FolderOf(target) + QStringLiteral("/.") + FileNameOf(target) +
                         QLatin1String(kTemporaryMarker) + QString(kTemporaryRandomLength, u'X'))) {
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
    if (ActiveFileCalls().rename(name_.constData(), NativePath(target_).constData()) != 0) {
      ThrowFileError(errno, QStringLiteral("Cannot replace"), path_);
    }
    renamed_ = true;
  }

 private:
  QString path_;
  QString target_;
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
  ThrowStoreError(ErrorNumber(error), action, path, QString::fromLocal8Bit(std::strerror(error)));
}

void ThrowNotRegularFile(const QString& action, const QString& path) {
  ThrowStoreError(kFileAccessError, action, path, QStringLiteral("Not a regular file"));
}

bool IsTemporaryName(const QString& name, const QString& file_name) {
  const QString prefix = u'.' + file_name + QLatin1String(kTemporaryMarker);
  if (name.size() != prefix.size() + kTemporaryRandomLength || !name.startsWith(prefix)) {
    return false;
  }
  // mkstemp fills in letters and digits only.
  return std::all_of(name.begin() + prefix.size(), name.end(), [](QChar c) {
    return c.unicode() < 0x80 && std::isalnum(static_cast<unsigned char>(c.unicode()));
  });
}

QString ResolvedTarget(const QString& path) {
  const QString action = QStringLiteral("Cannot follow the link");
  QString current = path;
  // As many links as the kernel itself follows before it gives up with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    const QByteArray native = NativePath(current);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
    if (length < 0) ThrowFileError(errno, action, path);
    if (length >= target.size()) ThrowFileError(ENAMETOOLONG, action, path);
    target.truncate(length);
    const QString next = QFile::decodeName(target);
    current = next.startsWith(u'/') ? next : FolderOf(current) + u'/' + next;
  }
  ThrowFileError(ELOOP, action, path);
}

qint64 FileLength(const QString& path) {
  struct stat status {};
  if (::stat(NativePath(path).constData(), &status) != 0) {
    if (errno == ENOENT) return 0;
    ThrowFileError(errno, QStringLiteral("Cannot read the length of"), path);
  }
  return S_ISREG(status.st_mode) ? status.st_size : 0;
}

QByteArray ReadWholeFile(const QString& path, bool create_missing, qint64 max_bytes) {
  const QString action = QStringLiteral("Cannot read");
  // O_CREAT without O_TRUNC creates a missing file empty and leaves an existing one alone, and
  // needs no write access to an existing file. O_NONBLOCK keeps a named pipe from holding the
  // open until a writer comes; the check after it refuses the pipe.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (create_missing ? O_CREAT : 0);
  const QString open_action = create_missing ? QStringLiteral("Cannot open") : action;
  const int fd = ::open(NativePath(path).constData(), flags, 0666);
  if (fd < 0) {
    if (errno == ENOENT && !create_missing) return {};
    ThrowFileError(errno, open_action, path);
  }
  CheckRegularFile(fd, open_action, path);
  QByteArray bytes;
  char buffer[64 * 1024];
  for (;;) {
    const qint64 wanted = max_bytes < 0 ? qint64{sizeof buffer}
                                        : std::min<qint64>(sizeof buffer, max_bytes - bytes.size());
    if (wanted == 0) break;
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(wanted));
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
  // A library linked into another folder (a synced one, say) stays linked: the file the link
  // points to is the one replaced, from a temporary file in its own folder.
  const QString target = ResolvedTarget(path);
  TemporaryFile temporary(target, path);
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
  SyncFolder(FolderOf(target), path);
}

void RenameOver(const QString& from, const QString& to) {
  const QString action = QStringLiteral("Cannot replace");
  CheckReplaceable(to);
  struct stat status {};
  if (::stat(NativePath(from).constData(), &status) != 0) ThrowFileError(errno, action, to);
  if (!S_ISREG(status.st_mode)) ThrowNotRegularFile(action, from);
  if (IsLink(to) || IsLink(from)) {
    // Renaming would put from in the link's place, and the file the link points to may lie on
    // another file system: its bytes replace that file instead, atomically all the same.
    std::optional<FolderNotSynced> unsynced;
    try {
      ReplaceFile(to, ReadWholeFile(from, false), to);
    } catch (const FolderNotSynced& error) {
      unsynced = error;  // the change is made: from goes all the same
    }
    if (::unlink(NativePath(from).constData()) != 0) {
      ThrowFileError(errno, QStringLiteral("Cannot remove"), from);
    }
    try {
      SyncFolder(FolderOf(from), from);
    } catch (const FolderNotSynced& error) {
      if (!unsynced) unsynced = error;
    }
    if (unsynced) throw *unsynced;
    return;
  }
  if (ActiveFileCalls().rename(NativePath(from).constData(), NativePath(to).constData()) != 0) {
    ThrowFileError(errno, action, to);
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
  // A named pipe would hold a blocking open until a reader comes; without one it refuses the
  // non-blocking open with ENXIO. O_TRUNC leaves anything but a regular file alone.
  const int fd = ::open(NativePath(path).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && errno == ENXIO) ThrowNotRegularFile(action, path);
  if (fd < 0) ThrowFileError(errno, action, path);
  CheckRegularFile(fd, action, path);
  CloseChecked(fd, action, path);
}

}  // namespace calvex
