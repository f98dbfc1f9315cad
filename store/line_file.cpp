/*
 * Writes and reads the tab-separated line files: fields are escaped with backslashes and joined
 * under a header line, then split, checked and unescaped on the way back, with any fault thrown
 * through ThrowDamaged. The file helpers beside them make an owned private folder, lock it with
 * flock, remove temporaries left by killed saves, read a file that may be absent and replace one
 * atomically with mode 0600. A caller such as the history makes the folder, locks it and removes
 * temporaries, then reads and replaces.
 */
#include "store/line_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>

#include "store/file_io.h"
#include "store/store.h"

namespace calvex {

namespace {

// Each entry pairs the letter written after a backslash with the character it stands for. Escaping
// the backslash itself is what keeps a literal backslash from starting an escape when the field is
// read back.
constexpr struct {
  QChar escape;
  QChar character;
} kEscapes[] = {{u'\\', u'\\'}, {u't', u'\t'}, {u'n', u'\n'}, {u'r', u'\r'}};

}  // namespace

QString EscapedField(const QString& text) {
  QString field;
  field.reserve(text.size());
  for (const QChar c : text) {
    bool escaped = false;
    for (const auto& e : kEscapes) {
      if (c == e.character) {
        field += u'\\';
        field += e.escape;
        escaped = true;
        break;
      }
    }
    // For example, a, tab, b becomes a, backslash, t, b, which holds no tab that a split could
    // cut.
    if (!escaped) field += c;
  }
  return field;
}

std::optional<QString> UnescapedField(const QString& field) {
  QString text;
  text.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] != u'\\') {
      text += field[i];
      continue;
    }
    // A backslash at the very end of a field, as in x followed by a backslash, has no letter after
    // it and makes the field invalid.
    if (++i == field.size()) return std::nullopt;
    bool known = false;
    for (const auto& e : kEscapes) {
      if (field[i] == e.escape) {
        text += e.character;
        known = true;
        break;
      }
    }
    // A backslash followed by a letter outside the table, such as q, is refused rather than kept
    // as it stands.
    if (!known) return std::nullopt;
  }
  return text;
}

void ThrowDamaged(const QString& what, const QString& path, int line, const QString& wrong,
                  const QString& remedy) {
  throw StoreError(kBadFileFormat, QStringLiteral("Store"),
                   QStringLiteral("%1 \"%2\" is damaged (line %3: %4). %5")
                       .arg(what, QDir::toNativeSeparators(path))
                       .arg(line)
                       .arg(wrong, remedy));
}

std::vector<QStringList> ParseLines(const QByteArray& bytes, const QString& header, int field_count,
                                    const QString& what, const QString& path,
                                    const QString& remedy) {
  std::vector<QStringList> lines;
  // An empty file is accepted without a header check.
  if (bytes.isEmpty()) return lines;  // emptied by hand: nothing kept yet
  const auto damaged = [&](int line, const QString& wrong) {
    ThrowDamaged(what, path, line, wrong, remedy);
  };
  if (!bytes.endsWith('\n')) {
    damaged(static_cast<int>(bytes.count('\n')) + 1, QStringLiteral("it does not end its line"));
  }
  // Removing the final line feed before splitting keeps the split from producing an empty last
  // element. A blank line inside the file still splits into one empty field, which fails the field
  // count unless that count is 1.
  const QList<QByteArray> raw = bytes.first(bytes.size() - 1).split('\n');
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    // A fresh decoder for each line means hasError reflects only this line, so the fault is
    // reported at its own line number.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(raw[i]);
    if (decoder.hasError()) damaged(number, QStringLiteral("not UTF-8 text"));
    if (i == 0) {
      if (text != header) damaged(number, QStringLiteral("not \"%1\"").arg(header));
      continue;
    }
    // Splitting happens before unescaping, and a tab inside a field was written as a backslash and
    // t, so only separators split here.
    const QStringList fields = text.split(u'\t');
    if (fields.size() != field_count) {
      damaged(number,
              QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(field_count));
    }
    QStringList line;
    for (const QString& field : fields) {
      const std::optional<QString> unescaped = UnescapedField(field);
      if (!unescaped) damaged(number, QStringLiteral("a backslash that starts no escape"));
      line << *unescaped;
    }
    lines.push_back(line);
  }
  return lines;
}

QByteArray LinesBytes(const QString& header, const std::vector<QStringList>& lines) {
  QByteArray bytes = header.toUtf8() + '\n';
  for (const QStringList& line : lines) {
    QStringList fields;
    for (const QString& field : line) fields << EscapedField(field);
    bytes += fields.join(u'\t').toUtf8() + '\n';
  }
  return bytes;
}

std::optional<QByteArray> ReadIfPresent(const QString& path) {
  // exists follows symbolic links, so a link whose target is gone is not treated as absent; it
  // goes on to ReadWholeFile.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return std::nullopt;
  return ReadWholeFile(path, /*create_missing=*/false);
}

void ReplacePrivateFile(const QString& path, const QByteArray& bytes) {
  // No file to take the mode from: the temporary file's own, private to the user, stays.
  ReplaceFile(path, bytes, QString());
}

void MakeOwnFolder(const QString& folder) {
  MakePrivateFolder(folder);
  struct stat status {};
  if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
    ThrowFileError(errno, QStringLiteral("Cannot use the folder"), folder);
  }
  // stat follows links and the check runs after the folder is made, so an existing folder owned by
  // any other user is refused, including one reached through a link.
  if (status.st_uid != ::getuid()) {
    throw StoreError(kPermissionDenied, QStringLiteral("Store"),
                     QStringLiteral("Cannot use the folder \"%1\": it belongs to another user")
                         .arg(QDir::toNativeSeparators(folder)));
  }
}

FolderLock::FolderLock(const QString& folder) {
  const QString action = QStringLiteral("Cannot lock the folder");
  // O_DIRECTORY makes anything but a folder fail here. O_CLOEXEC keeps the descriptor, and so the
  // lock, out of programs this process starts.
  fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) ThrowFileError(errno, action, folder);
  // flock blocks until the holder releases the lock; a signal that interrupts the wait only
  // restarts it. The lock lasts until the descriptor is closed in the destructor.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    ThrowFileError(error, action, folder);
  }
}

FolderLock::~FolderLock() { ::close(fd_); }

void RemoveTemporariesOf(const QString& folder, const QStringList& file_names) {
  // The names are matched here rather than by QDir name filters, which load the
  // regular-expression library and compile a pattern each.
  QDir dir(folder);
  // QDir::Hidden is needed because every temporary name begins with a dot.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    for (const QString& file : file_names) {
      if (IsTemporaryName(name, file)) {
        dir.remove(name);
        break;
      }
    }
  }
}

}  // namespace calvex
