#pragma once

// What the files Calvex keeps besides the library have in common: UTF-8 text, a first line that
// names the file's kind and version, then one line per item, its fields separated by tabs. A
// field keeps any text: a backslash, a tab, a line feed and a carriage return in it are written
// as \\, \t, \n and \r. Each file is replaced whole and atomically, as the library is, and is
// private to the user (mode 0600, in a folder of the user's own).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace calvex {

// The text of a field as it is written, and back; Unescaped gives no value for a backslash that
// starts none of the four escapes.
QString EscapedField(const QString& text);
std::optional<QString> UnescapedField(const QString& field);

// The failure for a file Calvex refuses to read or replace because it is damaged: StoreError
// kBadFileFormat, naming what the file is (e.g. "The history"), its path, the line and what is
// wrong there, and what the user can do about it.
[[noreturn]] void ThrowDamaged(const QString& what, const QString& path, int line,
                               const QString& wrong, const QString& remedy);

// Reads the lines of a file of this kind: checks the UTF-8, the first line against header and the
// line feed that ends every line, and returns the fields of each following line, unescaped, each
// line with exactly field_count fields. Throws via ThrowDamaged.
std::vector<QStringList> ParseLines(const QByteArray& bytes, const QString& header, int field_count,
                                    const QString& what, const QString& path,
                                    const QString& remedy);
// The bytes of a file of this kind: the header, then each line's fields escaped.
QByteArray LinesBytes(const QString& header, const std::vector<QStringList>& lines);

// Returns the file's bytes, or none when the file does not exist. Throws StoreError.
std::optional<QByteArray> ReadIfPresent(const QString& path);
// Replaces the file atomically as the library is replaced, with mode 0600 whatever it had.
// Throws StoreError.
void ReplacePrivateFile(const QString& path, const QByteArray& bytes);
// Creates the folder private to the user when missing; refuses one that belongs to another user,
// which could read or swap the files in it. Throws StoreError.
void MakeOwnFolder(const QString& folder);

// Holds an exclusive lock on a folder while it lives, so that two programs never read and
// replace the same file in it at once; waits for a holder to finish. Throws StoreError.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  int fd_ = -1;
};

// Removes from folder the hidden temporary files that killed saves of the named files left, and
// nothing else. Only safe while no save into the folder can be under way.
void RemoveTemporariesOf(const QString& folder, const QStringList& file_names);

}  // namespace calvex
